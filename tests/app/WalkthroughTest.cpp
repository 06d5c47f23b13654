// The program as a new user meets it: the real kestrova-photo on a real X
// server with a window manager, worked with real mouse and key events
// (XTest), and judged by what the screen shows. On the demo iPod: the
// library loads, a thumbnail is clicked, Next twice, the information panel
// reads as one photo's text, Copy is clicked on the middle of its icon and
// the files keep their photos' dates, Eject says why it cannot, the settings
// come up in front from the toolbar and from the Edit menu, and Ctrl+Q quits.
// The screens are saved as test-output/walkthrough-*.png.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/core/Date.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "tests/app/XSession.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

void Save(const std::shared_ptr<fw::Picture>& pic, const std::string& name) {
  fs::create_directories(KESTROVA_TEST_OUTPUT);
  pic->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/walkthrough-" + name + ".png"));
}

bool Same(const fw::Picture& a, const fw::Picture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.RGBSurface().Pixel(x, y) != b.RGBSurface().Pixel(x, y)) return false;
  return true;
}

int DarkPixels(const fw::Picture& p) {
  int n = 0;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const fw::Color c = p.RGBSurface().Pixel(x, y);
      n += ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 3 * 100;
    }
  return n;
}

int64_t ModificationTime(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : -1;
}

class WalkthroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kp-walk-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir = tmpl;
    for (const char* sub : {"home/.config", "home/Pictures", "run"}) fs::create_directories(dir / sub);
    fs::permissions(dir / "run", fs::perms::owner_all);
    // The user's Pictures folder, as desktops name it.
    std::ofstream(dir / "home/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
    // The demo iPod as a copy of its own: nothing of the build's is touched.
    fs::copy(KESTROVA_DEMO_LIBRARY, dir / "Demo iPod", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // With its files' dates: the originals carry their photos' dates.
    for (const auto& e : fs::recursive_directory_iterator(KESTROVA_DEMO_LIBRARY))
      if (e.is_regular_file())
        fs::last_write_time(dir / "Demo iPod" / fs::relative(e.path(), KESTROVA_DEMO_LIBRARY), e.last_write_time());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

TEST_F(WalkthroughTest, ANewUserOnTheDemoiPod) {
  XSession x(kScreenWidth, kScreenHeight);
  std::string why;
  ASSERT_TRUE(x.Start(why)) << why;
  const auto started = std::chrono::steady_clock::now();
  const pid_t program = x.Run(KESTROVA_PROGRAM,
                              {"HOME=" + (dir / "home").string(), "XDG_CONFIG_HOME=" + (dir / "home/.config").string(),
                               "XDG_RUNTIME_DIR=" + (dir / "run").string(), "KESTROVA_UPDATE_CHECK=off",
                               "KESTROVA_VOLUMES=" + (dir / "Demo iPod").string(), "QT_QPA_PLATFORM=xcb"},
                              (dir / "program.log").string());
  ASSERT_GT(program, 0);
  auto main = x.WaitForWindow("Kestrova Photo", 15000);
  ASSERT_TRUE(main) << "no main window";

  // Where the window's content starts: the separator under the toolbar
  // lies at content y 55, below the menu bar.
  int top = -1;
  ASSERT_TRUE(XSession::WaitFor(
      [&] {
        auto shot = x.Part(main->x, main->y, main->width, main->height);
        for (int y = 40; y < 120 && top < 0; ++y) {
          bool line = true;
          for (int i = 20; i < 600 && line; i += 7) line = shot->RGBSurface().Pixel(i, y) == fw::RGB(136, 136, 136);
          if (line) top = y - 55;
        }
        return top >= 0;
      },
      10000))
      << "the toolbar's separator never showed";
  const int left = main->x, originY = main->y + top;
  auto at = [&](int cx, int cy) { return std::pair<int, int>(left + cx, originY + cy); };
  auto click = [&](int cx, int cy) {
    auto [sx, sy] = at(cx, cy);
    x.Click(sx, sy);
  };
  auto panel = [&] { return x.Part(left + 10, originY + 417, 224, 73); };
  auto window = [&] { return x.Part(left, originY, 689, 500); };

  // The demo iPod loads: the thumbnail column fills (its first thumbnail is no longer white).
  ASSERT_TRUE(XSession::WaitFor(
      [&] {
        auto [tx, ty] = at(133 + 55, 123 + 35);
        const fw::Color c = x.Part(tx, ty, 1, 1)->RGBSurface().Pixel(0, 0);
        return c != fw::RGB(255, 255, 255) && DarkPixels(*panel()) > 50;
      },
      15000))
      << "the demo iPod did not load";
  const double loadedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("loaded_after_ms", std::to_string(static_cast<int>(loadedMs)));
  Save(x.Screen(), "1-loaded");
  // The toolbar as the active window shows it.
  auto toolbar = [&] { return x.Part(left + 10, originY + 5, 195, 45); };
  const auto activeToolbar = toolbar();

  // The first thumbnail, then Next twice (the middle of its picture).
  click(133 + 55, 123 + 35);
  auto first = panel();
  click(615 + 22, 429 + 16);
  click(615 + 22, 429 + 16);
  XSession::Pause(150);
  auto third = panel();
  Save(x.Screen(), "2-next-twice");
  EXPECT_FALSE(Same(*first, *third)) << "the panel still shows the first photo";
  // Readable: the same photo reached at once (its thumbnail, the third)
  // shows exactly the same panel, with nothing of the photos before it.
  click(133 + 55, 123 + 35 + 2 * 60);
  XSession::Pause(150);
  auto direct = panel();
  EXPECT_TRUE(Same(*third, *direct)) << "the panel after Next twice is not the third photo's alone";
  Save(window(), "3-third-photo");

  // Copy, on the middle of its icon: the folder chooser opens in Pictures.
  click(60 + 22, 5 + 16);
  std::vector<Window> known{main->id};
  auto chooser = x.WaitForWindow("", 5000, known);
  ASSERT_TRUE(chooser) << "Copy did nothing: no folder chooser";
  XSession::Pause(300);
  Save(x.Screen(), "4-copy-chooser");
  x.Key(XK_Return);  // the folder it opened in
  const fs::path pictures = dir / "home/Pictures";
  size_t files = 0;
  XSession::WaitFor(
      [&] {
        files = 0;
        for (const auto& e : fs::recursive_directory_iterator(pictures))
          files += e.is_regular_file() && e.path().filename().string().rfind("NeedToRename_", 0) != 0;
        return files >= 36 && !x.WaitForWindow("", 0, known);
      },
      20000);
  EXPECT_EQ(files, 36u) << "Copy did not write every photo into the Pictures folder";
  // The copy over, the window is active again: its toolbar is not left faded.
  EXPECT_TRUE(XSession::WaitFor([&] { return Same(*toolbar(), *activeToolbar); }, 3000))
      << "the toolbar stays faded after Copy";
  Save(x.Screen(), "5-copied");
  // Every file keeps its photo's date: the original's on the iPod, which is the photo's.
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(pictures)) {
    if (!e.is_regular_file()) continue;
    int number = 0;
    if (std::sscanf(e.path().filename().c_str(), "IMG_%d", &number) != 1 || number < 1) continue;
    const int64_t photoDate = fw::Date(fixtures::IpodLibrary::DateOf(number - 1)).ToUnixTime();
    EXPECT_EQ(ModificationTime(e.path()), photoDate) << e.path();
    ++checked;
  }
  EXPECT_EQ(checked, 36);

  // Eject on a folder that is no disk: at once, the system's text and why.
  const auto ejectAsked = std::chrono::steady_clock::now();
  click(160 + 22, 5 + 16);
  auto box = x.WaitForWindow("Kestrova Photo", 5000, known);
  ASSERT_TRUE(box) << "Eject showed no box";
  const double boxMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ejectAsked).count();
  RecordProperty("eject_box_after_ms", std::to_string(static_cast<int>(boxMs)));
  EXPECT_LT(boxMs, 3000) << "Eject made the user wait";
  XSession::Pause(300);
  auto boxShot = x.Part(box->x, box->y, box->width, box->height);
  Save(x.Screen(), "6-eject");
  EXPECT_GT(DarkPixels(*boxShot), 300) << "the box shows no text";
  // Wide enough for its title beside the frame's buttons (the room the box keeps for it).
  EXPECT_GE(box->frameWidth, 240);
  x.Key(XK_Return);
  EXPECT_TRUE(XSession::WaitFor([&] { return !x.WaitForWindow("Kestrova Photo", 0, known); }, 3000));

  // The settings, from the toolbar as a sheet and from Edit > Preferences as
  // a window of their own: each a dialog to the window manager, shown in
  // front and active, so that Return presses its OK; Cancel closes it too.
  // The main window is active again after either.
  for (bool fromMenu : {false, true}) {
    const char* how = fromMenu ? "Edit > Preferences" : "the Settings button";
    if (fromMenu) x.KeyWith(XK_Alt_L, XK_e);  // the menu opens on its first item it can do
    else click(110 + 22, 5 + 16);
    if (fromMenu) x.Key(XK_Return);
    auto settings = x.WaitForWindow("Settings", 5000, known);
    ASSERT_TRUE(settings) << how << " showed no settings";
    EXPECT_TRUE(XSession::WaitFor([&] { return x.ActiveWindow() == settings->id; }, 3000))
        << "the settings from " << how << " are not the active window";
    const auto types = x.WindowTypes(settings->id);
    EXPECT_TRUE(!types.empty() && types[0] == "_NET_WM_WINDOW_TYPE_DIALOG")
        << how << ": " << (types.empty() ? "no window type" : types[0]);
    EXPECT_TRUE(XSession::WaitFor(
        [&] { return DarkPixels(*x.Part(settings->x, settings->y, settings->width, settings->height)) > 1000; }, 3000))
        << how << ": the settings show no text";
    if (fromMenu) Save(x.Screen(), "7-preferences");
    if (fromMenu) x.Click(settings->x + 192 + 34, settings->y + 374 + 10);  // Cancel
    else x.Key(XK_Return);                                                 // OK
    EXPECT_TRUE(XSession::WaitFor([&] { return !x.WaitForWindow("Settings", 0, known); }, 3000))
        << how << ": the settings stay open";
    EXPECT_TRUE(XSession::WaitFor([&] { return Same(*toolbar(), *activeToolbar); }, 3000))
        << "the toolbar stays faded after the settings from " << how;
  }

  // Ctrl+Q quits, and the program ends well.
  x.Key(XK_q, true);
  EXPECT_EQ(x.WaitForExit(program, 10000), 0) << "the program did not quit";
}

}  // namespace

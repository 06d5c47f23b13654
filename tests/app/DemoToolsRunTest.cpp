// The program reaching a device through its device tools (the marker file
// "useOldiPhoneInterface" beside it): the tools start, connect over our
// MobileDevice library's folder backend, copy the music and photo databases,
// and the loader reads the device's Photo Database copy and fetches its
// thumbnail files through the tool; the preview and Copy fetch through it too.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/app/ProgramRun.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/CopyThread.h"
#include "ui/MainWindow.h"

namespace {

namespace fs = std::filesystem;

// Each channel within tolerance of want's.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int g = static_cast<int>(got >> shift & 0xFF), w = static_cast<int>(want >> shift & 0xFF);
    if (std::abs(g - w) > tolerance) return false;
  }
  return true;
}

uint32_t RgbOf(const fixtures::Rgb& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// The program started on a device folder that writeDevice fills, reached
// through the tools; false when they are not built.
class ToolsRun {
 public:
  explicit ToolsRun(const std::function<void(const std::string&)>& writeDevice) : run_("kp-demo-tools") {
    const fs::path bin = fs::path(KESTROVA_MOBILEDEVICE_LIB_PATH).parent_path();
    built_ = fs::exists(bin / "resources" / "MDShell_kvp");
    if (!built_) return;
    const std::string dir = run_.Dir();
    fs::create_directories(dir + "/app");
    // The program's folder: its resources (pictures and tools) and the marker.
    fs::create_directory_symlink(bin / "resources", dir + "/app/resources");
    fixtures::WriteFile(dir + "/app/useOldiPhoneInterface", "");
    writeDevice(dir + "/device");
    fixtures::WriteFile(dir + "/device/.device-info", "Model=iPhone\nUniqueDeviceID=tools-demo\n");
    ::setenv("KESTROVA_VOLUMES", "", 1);
    ::setenv("KESTROVA_APP_DIR", (dir + "/app").c_str(), 1);
    ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
    ::setenv("KESTROVA_FOLDER_DEVICE", (dir + "/device").c_str(), 1);
  }
  bool Built() const { return built_; }
  ProgramRun& Run() { return run_; }
  const std::string& Dir() const { return run_.Dir(); }

  // The thumbnail files the stage copied into the temporary folder: none once it is over.
  int ThumbnailCopiesLeft() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(Dir() + "/run/kestrova-photo")) n += e.path().extension() == ".ithmb";
    return n;
  }

  // Runs the event loop until done() or seconds pass.
  static bool Pump(const std::function<bool()>& done, double seconds) {
    auto* app = fw::Application::Instance();
    const double start = fw::System::Microseconds();
    while (!done()) {
      if (fw::System::Microseconds() - start > seconds * 1e6) return false;
      app->DoEvents(10);
    }
    return true;
  }

 private:
  ProgramRun run_;
  bool built_ = false;
};

// Our demo iPod library on a device: every thumbnail is the photo's own.
TEST(DemoToolsRunTest, ADeviceServedByTheToolsIsListedAndLoaded) {
  ToolsRun tools([](const std::string& device) {
    fixtures::WriteDemoLibrary(device);
    fixtures::WriteFile(device + "/iTunes_Control/iTunes/iTunesDB",
                        fixtures::ReadFile(KESTROVA_DEMO_IPHONE "/iTunes_Control/iTunes/iTunesDB"));
  });
  if (!tools.Built()) GTEST_SKIP() << "the device tools are not built";

  ASSERT_TRUE(tools.Run().StartAndWaitForLoad(20)) << "the device was not loaded through the tools";
  MainWindow& w = MainWindow::Instance();
  EXPECT_TRUE(Module1::MobileDeviceFound);
  EXPECT_FALSE(MobileDevice::connected);  // every file came through the tools
  EXPECT_EQ(w.VolumePopup.Text(), "Demo iPhone");
  EXPECT_EQ(Module1::totalImages, 36);

  // The demo's 64 x 64 slots squeezed to 41 x 41 at (4, 0) on black.
  const fixtures::IpodLibrary lib = fixtures::DemoLibrary();
  const fixtures::StoredFormat& format = *lib.FormatOfRole(fixtures::Role::Thumbnail);
  ASSERT_EQ(format.byteSize, 8192);
  int matching = 0;
  for (int i = 0; i < Module1::totalImages; ++i) {
    const fw::Ref<fw::Picture> pic = Module1::aThumbnails(i);
    ASSERT_TRUE(pic) << "photo " << i;
    ASSERT_EQ(pic->Width(), 50);
    ASSERT_EQ(pic->Height(), 41);
    const fixtures::Pattern pattern = lib.PatternOf(i, format);
    bool all = true;
    for (auto [x, y] : {std::pair{8, 4}, {24, 20}, {40, 36}}) {
      const uint32_t got = pic->RGBSurface().Pixel(x, y) & 0xFFFFFF;
      if (!Near(got, RgbOf(pattern((x - 4) * 64 / 41, y * 64 / 41)), 12)) {
        all = false;
        ADD_FAILURE() << "photo " << i << " at " << x << "," << y << ": " << std::hex << got;
      }
    }
    EXPECT_EQ(pic->RGBSurface().Pixel(1, 20) & 0xFFFFFF, 0u) << "photo " << i;
    matching += all;
  }
  EXPECT_EQ(matching, 36);
  // And the column shows them: row 0's picture is photo 0's thumbnail.
  auto column = w.AlbumCanvas.Grab();
  ASSERT_TRUE(column);
  EXPECT_EQ(column->RGBSurface().Pixel(Module1::thumbXoffest + 24, Module1::thumbSpacingHeader + 20) & 0xFFFFFF,
            Module1::aThumbnails(0)->RGBSurface().Pixel(24, 20) & 0xFFFFFF);
  EXPECT_EQ(tools.ThumbnailCopiesLeft(), 0);
  EXPECT_TRUE(ProgramRun::SaveWindowShot("demo-tools-run.png"));
}

// A library written by another program (libgpod) for an iPhone, through the
// tools: its thumbnails, the screen-size preview and Copy all come from the
// device by the tool.
TEST(DemoToolsRunTest, AniPhoneLibraryWrittenByLibgpodIsShownAndCopied) {
  const std::string written = KESTROVA_GPOD_LIBRARIES "/iphone-1";
  if (!fs::exists(written + "/Photos/Photo Database")) GTEST_SKIP() << "no libgpod libraries were written";
  // A phone never synced for music: no iTunesDB, so it goes by its model.
  ToolsRun tools([&](const std::string& device) { fs::copy(written, device, fs::copy_options::recursive); });
  if (!tools.Built()) GTEST_SKIP() << "the device tools are not built";

  ASSERT_TRUE(tools.Run().StartAndWaitForLoad(20)) << "the device was not loaded through the tools";
  MainWindow& w = MainWindow::Instance();
  EXPECT_EQ(w.VolumePopup.Text(), "iPhone");
  ASSERT_EQ(Module1::totalImages, 4);
  // The photos libgpod was given: red, green, blue, and one of four quarters.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Module1::aThumbnails(i)) << i;
    EXPECT_TRUE(Near(Module1::aThumbnails(i)->RGBSurface().Pixel(24, 20) & 0xFFFFFF, colours[i], 24))
        << i << ": " << std::hex << Module1::aThumbnails(i)->RGBSurface().Pixel(24, 20);
  }
  ASSERT_TRUE(Module1::aThumbnails(3));
  EXPECT_EQ(tools.ThumbnailCopiesLeft(), 0);

  // The preview: the 640 x 480 screen version, read by the tool.
  EXPECT_EQ(w.PreviewSizePopup.Text(), "iPod Screen");
  ASSERT_TRUE(ToolsRun::Pump([] { return Module1::previewPic != nullptr; }, 10));
  EXPECT_EQ(Module1::previewPic->Width(), 640);
  EXPECT_TRUE(Near(Module1::previewPic->RGBSurface().Pixel(320, 240) & 0xFFFFFF, colours[0], 24));

  // Copy writes each checked photo of the library album as a JPEG file.
  const std::string out = tools.Dir() + "/out";
  fs::create_directories(out);
  fw::testing::DialogScript::PushFolder(std::make_shared<fw::FolderItem>(out));
  w.CopyButton_Action();
  ASSERT_TRUE(ToolsRun::Pump([] { return CopyThread::Running(); }, 5));
  ASSERT_TRUE(ToolsRun::Pump([] { return !CopyThread::Running(); }, 30));
  int copied = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) copied += e.is_regular_file();
  EXPECT_EQ(copied, 4);
  fw::Ref<fw::Picture> first;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file() && !first) first = fw::Picture::Open(fw::FolderItem(e.path().string()));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Width(), 640);
}

}  // namespace

// The program reaching a device through its device tools (the marker file
// "useOldiPhoneInterface" beside it): the tools start, connect over our
// MobileDevice library's folder backend, copy the music and photo databases,
// and the loader reads the device's Photo Database copy and fetches its
// thumbnail files through the tool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "framework/Application.h"
#include "framework/System.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/app/ProgramRun.h"
#include "ui/MainWindow.h"

namespace {

TEST(DemoToolsRunTest, ADeviceServedByTheToolsIsListedAndLoaded) {
  namespace fs = std::filesystem;
  const std::string tools = std::string(KESTROVA_MOBILEDEVICE_LIB_PATH);
  const fs::path bin = fs::path(tools).parent_path();
  if (!fs::exists(bin / "resources" / "MDShell_kvp")) GTEST_SKIP() << "the device tools are not built";
  ProgramRun run("kp-demo-tools");
  const std::string dir = run.Dir();
  for (const char* d : {"/app", "/device"}) fs::create_directories(dir + d);
  // The program's folder: its resources (pictures and tools) and the marker.
  fs::create_directory_symlink(bin / "resources", dir + "/app/resources");
  fixtures::WriteFile(dir + "/app/useOldiPhoneInterface", "");
  // An iPod's photo library on a device reached through the tools.
  fixtures::WriteDemoLibrary(dir + "/device");
  fixtures::WriteFile(dir + "/device/iTunes_Control/iTunes/iTunesDB",
                      fixtures::ReadFile(KESTROVA_DEMO_IPHONE "/iTunes_Control/iTunes/iTunesDB"));
  fixtures::WriteFile(dir + "/device/.device-info", "Model=iPhone\nUniqueDeviceID=tools-demo\n");
  ::setenv("KESTROVA_VOLUMES", "", 1);
  ::setenv("KESTROVA_APP_DIR", (dir + "/app").c_str(), 1);
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
  ::setenv("KESTROVA_FOLDER_DEVICE", (dir + "/device").c_str(), 1);

  ASSERT_TRUE(run.StartAndWaitForLoad(20)) << "the device was not loaded through the tools";
  MainWindow& w = MainWindow::Instance();
  EXPECT_TRUE(Module1::MobileDeviceFound);
  EXPECT_EQ(w.VolumePopup.Text(), "Demo iPhone");
  EXPECT_EQ(Module1::totalImages, 36);
  EXPECT_FALSE(MobileDevice::connected);  // every file came through the tools

  // Each thumbnail is the photo's own, fetched from the device by the tool:
  // the demo's 64 x 64 slots squeezed to 41 x 41 at (4, 0) on black.
  const fixtures::IpodLibrary lib = fixtures::DemoLibrary();
  const fixtures::StoredFormat& format = *lib.FormatOfRole(fixtures::Role::Thumbnail);
  ASSERT_EQ(format.byteSize, 8192);
  auto near = [](uint32_t got, fixtures::Rgb want) {
    const int r = static_cast<int>(got >> 16 & 0xFF), g = static_cast<int>(got >> 8 & 0xFF),
              b = static_cast<int>(got & 0xFF);
    return std::abs(r - want.r) <= 12 && std::abs(g - want.g) <= 12 && std::abs(b - want.b) <= 12;
  };
  int matching = 0;
  for (int i = 0; i < Module1::totalImages; ++i) {
    const fw::Ref<fw::Picture> pic = Module1::aThumbnails(i);
    ASSERT_TRUE(pic) << "photo " << i;
    ASSERT_EQ(pic->Width(), 50);
    ASSERT_EQ(pic->Height(), 41);
    const fixtures::Pattern pattern = lib.PatternOf(i, format);
    bool all = true;
    for (auto [x, y] : {std::pair{8, 4}, {24, 20}, {40, 36}}) {
      const int sx = (x - 4) * 64 / 41, sy = y * 64 / 41;
      if (!near(pic->RGBSurface().Pixel(x, y) & 0xFFFFFF, pattern(sx, sy))) {
        all = false;
        ADD_FAILURE() << "photo " << i << " at " << x << "," << y << ": " << std::hex
                      << pic->RGBSurface().Pixel(x, y);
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
  // The copy of the thumbnail file was the stage's own: it is gone.
  for (const auto& e : fs::directory_iterator(dir + "/run/kestrova-photo"))
    EXPECT_NE(e.path().extension(), ".ithmb") << e.path();
  EXPECT_TRUE(ProgramRun::SaveWindowShot("demo-tools-run.png"));
}

}  // namespace

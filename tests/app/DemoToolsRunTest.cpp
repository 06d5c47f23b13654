// The program reaching a device through its device tools (the marker file
// "useOldiPhoneInterface" beside it): the tools start, connect over our
// MobileDevice library's folder backend, copy the music and photo databases,
// and the loader reads the device's Photo Database copy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "framework/Application.h"
#include "framework/System.h"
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

}

}  // namespace

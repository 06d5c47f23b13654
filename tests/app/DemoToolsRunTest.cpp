// The program reaching a device through its device tools (the marker file
// "useOldiPhoneInterface" beside it): the tools start, connect over our
// MobileDevice library's folder backend, copy the music and photo databases,
// and the loader reads the device's Photo Database copy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/Startup.h"
#include "framework/Application.h"
#include "framework/System.h"
#include "library/Module1.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/MainWindow.h"

namespace {

TEST(DemoToolsRunTest, ADeviceServedByTheToolsIsListedAndLoaded) {
  namespace fs = std::filesystem;
  const std::string tools = std::string(KESTROVA_MOBILEDEVICE_LIB_PATH);
  const fs::path bin = fs::path(tools).parent_path();
  if (!fs::exists(bin / "resources" / "MDShell_kvp")) GTEST_SKIP() << "the device tools are not built";
  char tmpl[] = "/tmp/kp-demo-tools-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  for (const char* d : {"/config", "/run", "/app", "/device"}) fs::create_directories(dir + d);
  fs::permissions(dir + "/run", fs::perms::owner_all);
  // The program's folder: its resources (pictures and tools) and the marker.
  fs::create_directory_symlink(bin / "resources", dir + "/app/resources");
  fixtures::WriteFile(dir + "/app/useOldiPhoneInterface", "");
  // An iPod's photo library on a device reached through the tools.
  fixtures::WriteDemoLibrary(dir + "/device");
  fixtures::WriteFile(dir + "/device/iTunes_Control/iTunes/iTunesDB",
                      fixtures::ReadFile(KESTROVA_DEMO_IPHONE "/iTunes_Control/iTunes/iTunesDB"));
  fixtures::WriteFile(dir + "/device/.device-info", "Model=iPhone\nUniqueDeviceID=tools-demo\n");
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
  ::setenv("KESTROVA_VOLUMES", "", 1);
  ::setenv("KESTROVA_APP_DIR", (dir + "/app").c_str(), 1);
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
  ::setenv("KESTROVA_FOLDER_DEVICE", (dir + "/device").c_str(), 1);

  const double start = fw::System::Microseconds();
  Startup::Run();
  ASSERT_TRUE(MainWindow::Exists());
  MainWindow& w = MainWindow::Instance();
  auto* app = fw::Application::Instance();
  ASSERT_TRUE(app);
  while (Module1::totalImages == 0 || Module1::BuildThreadRunning) {
    app->DoEvents(10);
    ASSERT_LT(fw::System::Microseconds() - start, 20e6) << "the device was not loaded through the tools";
  }
  EXPECT_TRUE(Module1::MobileDeviceFound);
  EXPECT_EQ(w.VolumePopup.Text(), "Demo iPhone");
  EXPECT_EQ(Module1::totalImages, 36);

  w.Close();
  Startup::Finalize();
  fs::remove_all(dir);
}

}  // namespace

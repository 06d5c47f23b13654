// The README's run command with the demo shown as an attached iPhone: our
// MobileDevice library presents the demo iPhone folder as a device, the
// bridge copies its library, the search lists it and the loader reads its
// Photos.sqlite. A picture of the window is saved into the tests' output
// (test-output/demo-iphone-run.png in the build folder).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "framework/widgets/Window.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/CopyThread.h"
#include "tests/app/ProgramRun.h"
#include "ui/MainWindow.h"

namespace {

TEST(DemoiPhoneRunTest, TheDemoiPhoneIsConnectedCopiedAndLoaded) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::exists(KESTROVA_DEMO_IPHONE "/PhotoData/Photos.sqlite"));
  ProgramRun run("kp-demo-iphone");
  const std::string dir = run.Dir();
  ::setenv("KESTROVA_VOLUMES", "", 1);
  ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
  ::setenv("KESTROVA_FOLDER_DEVICE", KESTROVA_DEMO_IPHONE, 1);

  ASSERT_TRUE(run.StartAndWaitForLoad(15)) << "the demo iPhone was not loaded";
  MainWindow& w = MainWindow::Instance();
  auto* app = fw::Application::Instance();

  EXPECT_TRUE(MobileDevice::connected);
  EXPECT_TRUE(MobileDevice::PhotoLibraryIsSQL);
  EXPECT_EQ(w.VolumePopup.Text(), "Demo iPhone");
  EXPECT_EQ(Module1::totalImages, 24);
  EXPECT_EQ(Module1::totalAlbums, 4);  // the whole library and the three albums
  int thumbnails = 0;
  for (int i = 0; i < Module1::totalImages; ++i) thumbnails += Module1::aThumbnails(i) != nullptr;
  EXPECT_EQ(thumbnails, 24);
  EXPECT_EQ(w.PreviewSizePopup.Text(), "High Resolution");
  // The preview is the photo file itself, fetched from the device.
  for (int i = 0; i < 300 && !Module1::previewPic; ++i) app->DoEvents(10);
  ASSERT_TRUE(Module1::previewPic);
  EXPECT_EQ(Module1::previewPic->Width(), 640);

  // Copy writes each checked photo as the device keeps it, named after the photo.
  fs::create_directories(dir + "/out");
  fw::testing::DialogScript::PushFolder(std::make_shared<fw::FolderItem>(dir + "/out"));
  w.CopyButton_Action();
  for (int i = 0; i < 1000 && !fs::exists(dir + "/out/Photos/IMG_0024.jpg"); ++i) app->DoEvents(10);
  for (int i = 0; i < 100 && CopyThread::Running(); ++i) app->DoEvents(10);
  EXPECT_EQ(fixtures::ReadFile(dir + "/out/Photos/IMG_0001.jpg"),
            fixtures::ReadFile(KESTROVA_DEMO_IPHONE "/DCIM/100APPLE/IMG_0001.JPG"));
  int copied = 0;
  for (const auto& e : fs::directory_iterator(dir + "/out/Photos")) copied += e.is_regular_file();
  EXPECT_EQ(copied, 24);

  EXPECT_TRUE(ProgramRun::SaveWindowShot("demo-iphone-run.png"));
}

}  // namespace

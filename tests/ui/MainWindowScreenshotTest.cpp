// The main window with the demo library loaded, saved as a picture into the
// tests' output (test-output/main-window.png in the build folder).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/BuildListThread.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

// The stages of a Photo Database load, as the loader runs them.
class DemoLoad : public BuildListThread {
 public:
  explicit DemoLoad(int volume) : volume_(volume) {}

 protected:
  void Event_Run() override {
    MakeSplitters();
    ReadPhotoDatabase(*PhotoPath::DatabaseFile(*fw::Volume(volume_)));
    if (!Module1::CancelList) CreateThumPics();
  }

 private:
  int volume_;
};

TEST(MainWindowScreenshot, DemoLibraryLoaded) {
  Module1::ResetToStartValues();
  const std::string config = fixtures::MakeTempFolder("kp-shot-config");
  const std::string volume = fixtures::MakeTempFolder("kp-shot");
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", config);
  env.Set("KESTROVA_VOLUMES", volume);
  // The program's pictures, from the source tree's resources folder.
  env.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
  fixtures::WriteDemoLibrary(volume);
  int index = -1;
  for (int i = 0; i < fw::VolumeCount(); ++i)
    if (fw::Volume(i)->NativePath() == volume) index = i;
  ASSERT_GE(index, 0);
  Module1::currentiPod = index;

  MainWindow& w = MainWindow::Instance();
  w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
  auto load = std::make_shared<DemoLoad>(index);
  load->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
  ASSERT_EQ(Module1::totalImages, 36);
  ASSERT_EQ(Module1::totalAlbums, 4);

  // What the end of a load leaves: the first album checked, its first photo current.
  for (int p = 0; p < Module1::aAlbumInfo(0); ++p) Module1::isSelected(0, p) = true;
  Module1::aAlbumSelected(0) = 1;
  Module1::currentAlbumPosition = 0;
  Module1::currentPreview = Module1::aAlbumImages(0, 0);
  w.VolumePopup.AddRow("Demo iPod");
  w.VolumePopup.SetListIndex(0);
  w.ConnectionStatic.SetText("36 photos in 4 albums");
  // Choosing the size previews the photo, as the hand-off's choice does.
  w.PreviewSizePopup.AddRow("Full Resolution");
  w.PreviewSizePopup.AddRow("iPod Screen");
  w.PreviewSizePopup.SetListIndex(1);
  ASSERT_TRUE(Module1::previewPic);
  fw::testing::Activate(w);
  w.Refresh();
  fw::Thread::Sleep(100);

  auto shot = fw::testing::ScreenShot(w);
  ASSERT_TRUE(shot);
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/main-window.png")));

  const fw::RGBSurface& s = shot->RGBSurface();
  // The current album's band in the list, and the first thumbnail in the column.
  EXPECT_EQ(s.Pixel(1, 106 + 6 + 5), fw::RGB(67, 151, 238));
  const fw::Color thumb = s.Pixel(133 + 55, 123 + 15 + 20);
  EXPECT_NE(thumb, fw::RGB(255, 255, 255));
  EXPECT_EQ(w.PageStatic.Text(), "1 of 1");
  // The preview pane shows the picture, not its empty background.
  const int cx = w.PreviewCanvas.Left() + w.PreviewCanvas.Width() / 2, cy = w.PreviewCanvas.Top() + w.PreviewCanvas.Height() / 2;
  EXPECT_NE(s.Pixel(cx, cy), fw::RGB(0, 0, 0));

  w.Close();
  fw::Thread::Sleep(0);
  fixtures::RemoveTree(volume);
  fixtures::RemoveTree(config);
  Module1::ResetToStartValues();
}

}  // namespace

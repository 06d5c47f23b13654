// What the README's run command does, in process and offscreen: the program
// starts on the demo iPod presented as a mounted volume, finds it, loads it
// and shows its albums and thumbnails. A picture of the window is saved into
// the tests' output (test-output/demo-run.png in the build folder).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "library/Module1.h"
#include "tests/app/ProgramRun.h"
#include "ui/MainWindow.h"

namespace {

TEST(DemoRunTest, TheDemoiPodIsFoundAndLoadedAtStart) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::exists(KESTROVA_DEMO_LIBRARY "/Photos/Photo Database"));
  ProgramRun run("kp-demo");
  ::setenv("KESTROVA_VOLUMES", KESTROVA_DEMO_LIBRARY, 1);
  ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
  // The update check at start goes to an address that never answers: the
  // iPod must show without waiting for it.
  ::setenv("KESTROVA_UPDATE_CHECK", "on", 1);
  ::setenv("KESTROVA_WEB_HOST", "10.255.255.1", 1);

  // The first search comes at once; the load runs as a thread of the event loop.
  double loadedAfterMs = 0;
  ASSERT_TRUE(run.StartAndWaitForLoad(10, &loadedAfterMs)) << "the demo iPod was not loaded";
  RecordProperty("loaded_after_ms", std::to_string(static_cast<int>(loadedAfterMs)));
  MainWindow& w = MainWindow::Instance();

  EXPECT_EQ(w.VolumePopup.ListCount(), 1);
  EXPECT_EQ(w.VolumePopup.Text(), "Demo iPod");
  EXPECT_EQ(Module1::totalImages, 36);
  EXPECT_EQ(Module1::totalAlbums, 4);
  EXPECT_EQ(w.ConnectionStatic.Text(), "36 photos && 4 albums loaded");
  EXPECT_EQ(Module1::aAlbumSelected(0), 1);
  int thumbnails = 0;
  for (int i = 0; i < Module1::totalImages; ++i) thumbnails += Module1::aThumbnails(i) != nullptr;
  EXPECT_EQ(thumbnails, 36);
  EXPECT_GT(w.PreviewSizePopup.ListCount(), 0);
  EXPECT_EQ(w.PreviewSizePopup.ListIndex(), 0);

  EXPECT_TRUE(ProgramRun::SaveWindowShot("demo-run.png"));
}

}  // namespace

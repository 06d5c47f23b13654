// The main window's controls as built, the list-width layout, the locks at
// the minimum size, and the window's own events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <tuple>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/MainWindow.h"

namespace {

// Unlike a fixture that leaves building to the tests, this one has the main window standing before
// each test body starts. Tests therefore begin from the built size of 689 by 500, and each gets a
// new window because TearDown closes the old one.
class MainWindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    config = fixtures::MakeTempFolder("kp-layout");
    // Comes before the first Instance() call, so the window is built with the test's own config
    // folder in force.
    env.Set("XDG_CONFIG_HOME", config);
    // This call builds the window. With the timer off, no search can alter texts or menus in the
    // middle of a test.
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  }
  // Closing comes before the config folder is removed, because the window writes its preferences
  // there as it closes.
  void TearDown() override {
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    tables::Clear();
    Module1::ResetToStartValues();
  }
  ScopedEnv env;
  std::string config;
};

// The field order matters: the table below fills boxes by position, as left, top, width, height.
struct Box {
  int left, top, width, height;
};

// Uses EXPECT for all four sides, so one run reports each side that is off; the name tells which
// control of the table it was.
void ExpectBox(const fw::Control& c, Box b, const char* name) {
  EXPECT_EQ(c.Left(), b.left) << name;
  EXPECT_EQ(c.Top(), b.top) << name;
  EXPECT_EQ(c.Width(), b.width) << name;
  EXPECT_EQ(c.Height(), b.height) << name;
}

TEST_F(MainWindowLayoutTest, ControlsAsBuilt) {
  MainWindow& w = MainWindow::Instance();
  EXPECT_EQ(&w, &MainWindow::Instance());  // one window only
  EXPECT_EQ(w.Title(), "Kestrova Photo");
  EXPECT_EQ(w.Width(), 689);
  EXPECT_EQ(w.Height(), 500);
  EXPECT_EQ(w.MinWidth(), 689);
  EXPECT_EQ(w.MinHeight(), 300);
  EXPECT_FALSE(w.CurrentlyActive());

  // The numbers fit together. Across, the list ends at 133, the thumbnails at 133 + 101 = 234,
  // their scroll bar at 234 + 16 = 250, and the preview at 250 + 439 = 689, the window's width.
  // Down, list, thumbnails and preview all end at 409, for example 123 + 286. Controls inside the
  // page strip are given in window coordinates too, so LastPageButton is at 138, not at 5.
  const std::vector<std::tuple<const fw::Control*, Box, const char*>> table = {
      {&w.PreviewCanvas, {250, 89, 439, 320}, "PreviewCanvas"},
      {&w.AlbumCanvas, {133, 123, 101, 286}, "AlbumCanvas"},
      {&w.ScrollBar1, {234, 89, 16, 320}, "ScrollBar1"},
      {&w.PreviewSizePopup, {250, 437, 143, 20}, "PreviewSizePopup"},
      {&w.ScaleToFitCheckbox, {250, 466, 152, 20}, "ScaleToFitCheckbox"},
      {&w.AlbumControlCanvas, {133, 89, 101, 34}, "AlbumControlCanvas"},
      {&w.LastPageButton, {138, 98, 16, 16}, "LastPageButton"},
      {&w.PageStatic, {157, 108, 53, 11}, "PageStatic"},
      {&w.StaticText3, {157, 93, 53, 15}, "StaticText3"},
      {&w.NextPageButton, {214, 98, 16, 16}, "NextPageButton"},
      {&w.VolumePopup, {8, 62, 190, 20}, "VolumePopup"},
      {&w.AlbumListCanvas, {0, 106, 133, 303}, "AlbumListCanvas"},
      // Moved by the open step onto the list's right edge.
      {&w.ScrollBar2, {117, 106, 16, 303}, "ScrollBar2"},
      {&w.AlbumListHeaderCanvas, {0, 89, 133, 17}, "AlbumListHeaderCanvas"},
      {&w.PhotoInfoCanvas, {10, 417, 224, 73}, "PhotoInfoCanvas"},
      {&w.PreviewSizeStatic, {253, 415, 100, 20}, "PreviewSizeStatic"},
      {&w.ConnectionStatic, {210, 62, 459, 20}, "ConnectionStatic"},
      {&w.NextPreviewButton, {615, 429, 45, 45}, "NextPreviewButton"},
      {&w.LastPreviewButton, {569, 429, 45, 45}, "LastPreviewButton"},
      {&w.QuickSaveButton, {499, 429, 68, 45}, "QuickSaveButton"},
      {&w.RefreshButton, {10, 5, 45, 45}, "RefreshButton"},
      {&w.CopyButton, {60, 5, 45, 45}, "CopyButton"},
      {&w.SettingsButton, {110, 5, 45, 45}, "SettingsButton"},
      {&w.EjectButton, {160, 5, 45, 45}, "EjectButton"},
  };
  for (const auto& [control, box, name] : table) ExpectBox(*control, box, name);

  EXPECT_FALSE(w.ScrollBar2.Visible());
  EXPECT_EQ(w.ScrollBar1.LineStep(), 70);
  EXPECT_EQ(w.ScrollBar2.LineStep(), 20);
  EXPECT_TRUE(w.ScrollBar1.LiveScroll());
  EXPECT_TRUE(w.ScrollBar2.LiveScroll());
  EXPECT_EQ(w.ButtonTimer.Mode(), fw::Timer::ModeMultiple);
  EXPECT_EQ(w.ButtonTimer.Period(), 250);
  EXPECT_EQ(w.FindiPodTimer.Period(), 1000);
  EXPECT_EQ(w.PageStatic.Text(), "0 of 0");
  EXPECT_EQ(w.StaticText3.Text(), "Page");
  EXPECT_EQ(w.ConnectionStatic.Text(), "No iPod found");
  EXPECT_EQ(w.PreviewSizeStatic.Text(), "Preview Size:");
  EXPECT_EQ(w.ScaleToFitCheckbox.Caption(), "Scale Preview to Fit");
  EXPECT_TRUE(w.ScaleToFitCheckbox.Value());
  // The parent is what makes the page controls travel with the strip when the list width changes.
  EXPECT_EQ(w.PageStatic.ParentControl(), &w.AlbumControlCanvas);
  EXPECT_EQ(w.NextPageButton.ParentControl(), &w.AlbumControlCanvas);
  EXPECT_EQ(w.RefreshButton.HelpTag(), "Refresh iPod photo listing");
  EXPECT_EQ(w.QuickSaveButton.HelpTag(), "Save the picture previewed above");
  EXPECT_EQ(w.CopyButton.buttonText, "Copy");
  EXPECT_EQ(w.NextPreviewButton.buttonText, "Next");  // set by its open handler
  EXPECT_TRUE(w.RefreshButton.iconNormal);
  EXPECT_TRUE(w.ScrollBar1.TakesFocus());
  EXPECT_FALSE(w.AlbumCanvas.TakesFocus());
}

// Going from 500 to 300 takes 200 off. Controls locked at top and bottom lose it in height, as the
// preview does with 320 - 200 = 120; those locked only at the bottom move up by it, as the photo
// info does from 417 to 217.
TEST_F(MainWindowLayoutTest, MinimumSizeFollowsTheLocks) {
  MainWindow& w = MainWindow::Instance();
  w.SetHeight(100);  // held at the minimum, 300
  ASSERT_EQ(w.Height(), 300);
  EXPECT_EQ(w.PreviewCanvas.Height(), 120);
  EXPECT_EQ(w.ScrollBar1.Height(), 120);
  EXPECT_EQ(w.AlbumCanvas.Height(), 86);
  EXPECT_EQ(w.AlbumListCanvas.Height(), 103);
  EXPECT_EQ(w.PhotoInfoCanvas.Top(), 217);
  EXPECT_EQ(w.PreviewSizePopup.Top(), 237);
  EXPECT_EQ(w.NextPreviewButton.Top(), 229);
  EXPECT_EQ(w.QuickSaveButton.Top(), 229);
  // Unlocked controls stay.
  EXPECT_EQ(w.VolumePopup.Top(), 62);
  EXPECT_EQ(w.AlbumControlCanvas.Top(), 89);
  EXPECT_EQ(w.RefreshButton.Top(), 5);

  // Adds 900 - 689 = 211. The preview takes it as width, 439 + 211 = 650, the right-locked button
  // moves from 615 to 826, and the thumbnails keep their place.
  w.SetWidth(900);
  EXPECT_EQ(w.PreviewCanvas.Width(), 650);
  EXPECT_EQ(w.NextPreviewButton.Left(), 826);
  EXPECT_EQ(w.AlbumCanvas.Left(), 133);
}

TEST_F(MainWindowLayoutTest, MoveWindowControlsClampsAndLaysOut) {
  MainWindow& w = MainWindow::Instance();
  struct Case {
    int asked, width;
  };
  // The width is held between 100 and 400. The cases take both limits, a value beyond each, and
  // 133, the width as built.
  for (Case c : {Case{50, 100}, Case{100, 100}, Case{133, 133}, Case{400, 400}, Case{401, 400}}) {
    w.MoveWindowControls(c.asked);
    EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), c.width) << c.asked;
    EXPECT_EQ(w.AlbumListCanvas.Width(), c.width) << c.asked;
    // The list's scroll bar is 16 wide and ends at the list's right edge; it is placed there even
    // while hidden, as it is in this loop.
    EXPECT_EQ(w.ScrollBar2.Left(), c.width - 16) << c.asked;
    EXPECT_EQ(w.AlbumCanvas.Left(), c.width) << c.asked;
    EXPECT_EQ(w.AlbumControlCanvas.Left(), c.width) << c.asked;
    EXPECT_EQ(w.ScrollBar1.Left(), c.width + 101) << c.asked;
    // 117 is the 101 of the thumbnails plus the 16 of their scroll bar. Asked for 50, the list
    // becomes 100 wide, so the preview starts at 217 and is left 689 - 100 - 117 = 472.
    EXPECT_EQ(w.PreviewCanvas.Left(), c.width + 117) << c.asked;
    EXPECT_EQ(w.PreviewCanvas.Width(), 689 - c.width - 117) << c.asked;
    // The page strip's controls keep their offsets inside it.
    EXPECT_EQ(w.LastPageButton.Left() - w.AlbumControlCanvas.Left(), 5);
    EXPECT_EQ(w.StaticText3.Left() - w.AlbumControlCanvas.Left(), 24);
    EXPECT_EQ(w.PageStatic.Left() - w.AlbumControlCanvas.Left(), 24);
    EXPECT_EQ(w.NextPageButton.Left() - w.AlbumControlCanvas.Left(), 81);
    // The list width moves nothing else.
    EXPECT_EQ(w.PreviewSizePopup.Left(), 250);
    EXPECT_EQ(w.PreviewSizeStatic.Left(), 253);
    EXPECT_EQ(w.PhotoInfoCanvas.Left(), 10);
  }
  // A visible scroll bar takes its 16 from the list, 100 - 16 = 84, while the header above still
  // spans the full 100.
  w.ScrollBar2.SetVisible(true);
  w.MoveWindowControls(100);
  EXPECT_EQ(w.AlbumListCanvas.Width(), 84);
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 100);
}

TEST_F(MainWindowLayoutTest, ResizeSetsTheThumbnailScrollBarAndTheZoomFlags) {
  MainWindow& w = MainWindow::Instance();
  // Set before the resize, because the scroll range checked below is worked out from it when the
  // window changes size.
  w.lastPosterHeight = 660;
  w.SetHeight(600);
  // The window grew by 100, so the thumbnail area is 286 + 100 = 386 high, and one page step is
  // that height.
  EXPECT_EQ(w.ScrollBar1.PageStep(), 386);
  // Comes to 234 for a poster height of 660.
  EXPECT_EQ(w.ScrollBar1.Maximum(), 660 - 386 - 60 + 20);
  EXPECT_FALSE(w.isMaximised);

  // Maximize comes before the Resized it causes; the next resize ends the zoomed state.
  w.Maximize();
  fw::Thread::Sleep(50);
  // Whether maximizing changes the height depends on the display the test runs under. If it is
  // still 600, there was no change to follow and the flags are not judged.
  if (w.Height() != 600) {
    EXPECT_TRUE(w.isMaximised);
    EXPECT_FALSE(w.justMaximised);
    // Any real change of size will do; this one is the user's resize after the zoom, so
    // isMaximised has to fall.
    w.SetHeight(w.Height() - 10);
    EXPECT_FALSE(w.isMaximised);
  }
}

// Window events, with the flags set the way the framework raises them.
TEST_F(MainWindowLayoutTest, ZoomFlagsStateMachine) {
  // isMax and justMax are the values expected after the step, not ones it sets.
  struct Step {
    bool maximize;  // else a resize
    bool isMax, justMax;
  };
  MainWindow& w = MainWindow::Instance();
  w.isMaximised = w.justMaximised = false;
  int h = w.Height();
  // The first resize after a maximize is the one the maximize itself caused, so it only uses up
  // justMaximised; the second clears isMaximised. The last two steps show that a new maximize
  // starts the cycle again.
  for (Step s : {Step{true, true, true}, Step{false, true, false}, Step{false, false, false}, Step{true, true, true},
                 Step{false, true, false}}) {
    if (s.maximize) {
      w.isMaximised = w.justMaximised = true;  // what Event_Maximize leaves
    } else {
      // Counting up gives each resize step a height the window does not have yet, so the size
      // really changes.
      w.SetHeight(++h);
    }
    EXPECT_EQ(w.isMaximised, s.isMax);
    EXPECT_EQ(w.justMaximised, s.justMax);
  }
}

TEST_F(MainWindowLayoutTest, ActivationShowsOnTheButtons) {
  MainWindow& w = MainWindow::Instance();
  // The window is built inactive, so the enabled state checked below is seen after a real change
  // to active.
  fw::testing::Activate(w);
  EXPECT_TRUE(w.CurrentlyActive());
  for (ButtonCanvas* b : {&w.NextPreviewButton, &w.LastPreviewButton, &w.NextPageButton, &w.LastPageButton,
                          &w.QuickSaveButton, &w.SettingsButton, &w.CopyButton, &w.EjectButton, &w.RefreshButton})
    EXPECT_TRUE(b->ButtonEnabled());
  // With no photos loaded the button timer leaves them enabled.
  w.ButtonTimer_Action();
  EXPECT_TRUE(w.NextPageButton.ButtonEnabled());
  EXPECT_TRUE(w.LastPreviewButton.ButtonEnabled());
}

TEST_F(MainWindowLayoutTest, OtherKeysDoNothing) {
  tables::Fill({3});
  MainWindow& w = MainWindow::Instance();
  fw::testing::Activate(w);
  Module1::currentAlbumPosition = 1;
  Module1::currentPreview = 1;
  // The position is set once, before the loop, so a key that moved it would fail here at once. The
  // key's code is printed because some of these characters are not readable in a message.
  for (const char* key : {"a", "\x1e", "\x1f", "\r"}) {
    fw::testing::KeyDown(w, key);
    EXPECT_EQ(Module1::currentAlbumPosition, 1) << int(key[0]);
  }
}

TEST_F(MainWindowLayoutTest, SeparatorLineSpansTheWindow) {
  MainWindow& w = MainWindow::Instance();
  w.SetWidth(800);
  w.Refresh();
  // Gives the window time to paint at its new width before the picture is taken.
  fw::Thread::Sleep(50);
  auto shot = fw::testing::ScreenShot(w);
  ASSERT_TRUE(shot);
  const fw::RGBSurface& s = shot->RGBSurface();
  // 0 and 799 are the first and last columns of a window 800 wide, and 700 lies beyond the built
  // width of 689, so the line must have grown with the window. Row 55 is in the gap between the
  // top buttons, which end at 50, and the volume menu at 62.
  for (int x : {0, 300, 700, 799}) EXPECT_EQ(s.Pixel(x, 55), fw::RGB(136, 136, 136)) << x;
  // Two rows further down the colour must differ, so a filled band would not pass for a line.
  EXPECT_NE(s.Pixel(300, 57), fw::RGB(136, 136, 136));
}

}  // namespace

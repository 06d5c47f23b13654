// The preview pane: fitted sizes and placement, the pan by dragging, the
// cursors, the scaled copy kept between paints, and stepping through the
// album with the photo buttons and the arrow keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "framework/core/Application.h"
#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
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
#include "ui/PictureResources.h"

namespace {

constexpr fw::Color kBlack = fw::RGB(0, 0, 0);
constexpr fw::Color kGrey = fw::RGB(128, 128, 128);
constexpr fw::Color kPhoto = fw::RGB(40, 160, 90);

fw::Ref<fw::Picture> Solid(int w, int h, fw::Color c = kPhoto) {
  auto pic = std::make_shared<fw::Picture>(w, h);
  pic->Graphics().ForeColor = c;
  pic->Graphics().FillRect(0, 0, w, h);
  return pic;
}

// Column c in a colour of its own, so that a pane pixel names the column under it.
fw::Color ColumnColor(int c) { return fw::RGB(c % 256, c / 256 + 10, 200); }
fw::Ref<fw::Picture> Columns(int w, int h) {
  auto pic = std::make_shared<fw::Picture>(w, h);
  for (int c = 0; c < w; ++c) {
    pic->Graphics().ForeColor = ColumnColor(c);
    pic->Graphics().DrawLine(c, 0, c, h - 1);
  }
  return pic;
}

class MainWindowPreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static App app;
    (void)app;
  }
  void SetUp() override {
    Module1::ResetToStartValues();
    tables::Clear();
    config = fixtures::MakeTempFolder("kp-preview");
    Remember("XDG_CONFIG_HOME", config);
    MainWindow& w = MainWindow::Instance();
    w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
    w.ScalePreviewToFit = true;
    if (auto* app = fw::Application::Instance()) app->SetMouseCursor(fw::MouseCursorKind::Arrow);
  }
  void TearDown() override {
    if (auto* app = fw::Application::Instance()) app->SetMouseCursor(fw::MouseCursorKind::Arrow);
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    tables::Clear();
    Module1::ResetToStartValues();
  }

  static MainWindow& Win() { return MainWindow::Instance(); }
  static fw::Ref<fw::Picture> Pane() { return Win().PreviewCanvas.Grab(); }
  static fw::MouseCursorKind AppCursor() { return fw::Application::Instance()->MouseCursor(); }
  // The pointer, in pane coordinates, as the window system delivers it.
  static void Down(int x, int y) {
    fw::testing::MouseDown(Win(), Win().PreviewCanvas.Left() + x, Win().PreviewCanvas.Top() + y);
  }
  static void Move(int x, int y) {
    fw::testing::MouseMove(Win(), Win().PreviewCanvas.Left() + x, Win().PreviewCanvas.Top() + y);
  }
  static void Up(int x, int y) {
    fw::testing::MouseUp(Win(), Win().PreviewCanvas.Left() + x, Win().PreviewCanvas.Top() + y);
  }

  void Remember(const std::string& name, const std::string& value) { env_.Set(name, value); }

  ScopedEnv env_;
  std::string config;
};

TEST_F(MainWindowPreviewTest, FittedSizeKeepsProportionsAndNeverVanishes) {
  struct Case {
    int paneW, paneH, pw, ph, w, h;
  };
  const std::vector<Case> cases = {
      {439, 320, 176, 132, 426, 320}, {439, 320, 320, 240, 426, 320}, {439, 320, 640, 480, 426, 320},
      {439, 320, 720, 480, 439, 292}, {439, 320, 220, 176, 400, 320}, {439, 320, 2448, 3264, 240, 320},
      // As wide as the pane but taller: fitted to the height.
      {439, 320, 439, 640, 219, 320},
      // Far too wide or tall still shows a line; a picture without size fills the pane.
      {439, 320, 10000, 1, 439, 1}, {439, 320, 1, 10000, 1, 320}, {439, 320, 1, 2147483647, 1, 320}, {439, 320, 0, 100, 439, 320},
      {439, 320, 100, -1, 439, 320}, {0, 0, 640, 480, 1, 1},
  };
  for (const Case& c : cases) {
    int32_t w = -1, h = -1;
    MainWindow::FittedSize(c.paneW, c.paneH, c.pw, c.ph, w, h);
    EXPECT_EQ(w, c.w) << c.pw << "x" << c.ph << " in " << c.paneW << "x" << c.paneH;
    EXPECT_EQ(h, c.h) << c.pw << "x" << c.ph << " in " << c.paneW << "x" << c.paneH;
  }
}

TEST_F(MainWindowPreviewTest, ScaledPictureIsCentredInThePane) {
  MainWindow& w = Win();
  ASSERT_EQ(w.PreviewCanvas.Width(), 439);
  ASSERT_EQ(w.PreviewCanvas.Height(), 320);
  struct Case {
    int pw, ph, x, y, w, h;
  };
  for (Case c : {Case{176, 132, 6, 0, 426, 320}, Case{640, 480, 6, 0, 426, 320}, Case{720, 480, 0, 14, 439, 292},
                 Case{220, 176, 19, 0, 400, 320}, Case{2448, 3264, 99, 0, 240, 320}}) {
    Module1::previewPic = Solid(c.pw, c.ph);
    w.previewCanvasXorgin = 30;  // a pan left from scaling off is dropped
    w.previewCanvasYorgin = -4;
    auto pane = Pane();
    const fw::RGBSurface& s = pane->RGBSurface();
    const std::string what = std::to_string(c.pw) + "x" + std::to_string(c.ph);
    ASSERT_TRUE(w.FittedPreview()) << what;
    EXPECT_EQ(w.FittedPreview()->Width(), c.w) << what;
    EXPECT_EQ(w.FittedPreview()->Height(), c.h) << what;
    EXPECT_EQ(w.previewCanvasXorgin, 0) << what;
    EXPECT_EQ(w.previewCanvasYorgin, 0) << what;
    // Inside the frame: first and last picture pixels, and black beyond them.
    const int midY = 160, midX = 220;
    EXPECT_EQ(s.Pixel(std::max(c.x, 1), midY), kPhoto) << what;
    EXPECT_EQ(s.Pixel(std::min(c.x + c.w - 1, 437), midY), kPhoto) << what;
    EXPECT_EQ(s.Pixel(midX, std::max(c.y, 1)), kPhoto) << what;
    EXPECT_EQ(s.Pixel(midX, std::min(c.y + c.h - 1, 318)), kPhoto) << what;
    if (c.x > 1) {
      EXPECT_EQ(s.Pixel(c.x - 1, midY), kBlack) << what;
    }
    if (c.x + c.w < 438) {
      EXPECT_EQ(s.Pixel(c.x + c.w, midY), kBlack) << what;
    }
    if (c.y > 1) {
      EXPECT_EQ(s.Pixel(midX, c.y - 1), kBlack) << what;
    }
    if (c.y + c.h < 319) {
      EXPECT_EQ(s.Pixel(midX, c.y + c.h), kBlack) << what;
    }
    // The frame is drawn over the picture.
    EXPECT_EQ(s.Pixel(0, midY), kGrey) << what;
    EXPECT_EQ(s.Pixel(midX, 0), kGrey) << what;
  }
  // A one-pixel line is still drawn.
  Module1::previewPic = Solid(10000, 1);
  auto pane = Pane();
  ASSERT_TRUE(w.FittedPreview());
  EXPECT_EQ(w.FittedPreview()->Width(), 439);
  EXPECT_EQ(w.FittedPreview()->Height(), 1);
  EXPECT_EQ(pane->RGBSurface().Pixel(200, 159), kPhoto);
}

TEST_F(MainWindowPreviewTest, PictureOfThePaneSizeKeepsItsOffsets) {
  MainWindow& w = Win();
  Module1::previewPic = Solid(439, 320);
  w.previewCanvasXorgin = 10;
  w.previewCanvasYorgin = 5;
  auto pane = Pane();
  EXPECT_EQ(w.previewCanvasXorgin, 10);
  EXPECT_EQ(w.previewCanvasYorgin, 5);
  EXPECT_FALSE(w.FittedPreview());
  const fw::RGBSurface& s = pane->RGBSurface();
  EXPECT_EQ(s.Pixel(9, 100), kBlack);
  EXPECT_EQ(s.Pixel(10, 100), kPhoto);
  EXPECT_EQ(s.Pixel(100, 4), kBlack);
  EXPECT_EQ(s.Pixel(100, 5), kPhoto);
}

TEST_F(MainWindowPreviewTest, UnscaledPictureCentresWithTruncation) {
  MainWindow& w = Win();
  w.ScalePreviewToFit = false;
  struct Case {
    int pw, x;  // picture width, its left edge in the 439-pixel pane
  };
  // 440: -0.5 gives 0, the last column is cut off; 441: -1; 437: 1; 438: 0.5 gives 0.
  for (Case c : {Case{440, 0}, Case{441, -1}, Case{442, -1}, Case{437, 1}, Case{438, 0}}) {
    Module1::previewPic = Columns(c.pw, 320);
    auto pane = Pane();
    const fw::RGBSurface& s = pane->RGBSurface();
    for (int px : {1, 200, 437}) EXPECT_EQ(s.Pixel(px, 100), ColumnColor(px - c.x)) << c.pw << " at " << px;
    EXPECT_FALSE(w.FittedPreview());
  }
}

TEST_F(MainWindowPreviewTest, EmptyPaneIsBlackInAGreyFrame) {
  MainWindow& w = Win();
  auto check = [&](const char* what) {
    auto pane = Pane();
    const fw::RGBSurface& s = pane->RGBSurface();
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {438, 319}, {200, 0}, {0, 150}, {438, 150}, {200, 319}})
      EXPECT_EQ(s.Pixel(x, y), kGrey) << what << " " << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {220, 160}, {437, 318}})
      EXPECT_EQ(s.Pixel(x, y), kBlack) << what << " " << x << "," << y;
  };
  check("no picture");
  Module1::previewPic = Solid(640, 480);
  Module1::BuildThreadRunning = true;
  check("load running");
  w.ScalePreviewToFit = false;
  check("load running, unscaled");
}

TEST_F(MainWindowPreviewTest, ScaledCopyIsKeptWhilePictureAndPaneStay) {
  MainWindow& w = Win();
  Module1::previewPic = Solid(640, 480);
  Pane();
  const fw::Ref<fw::Picture> first = w.FittedPreview();
  ASSERT_TRUE(first);
  Pane();
  EXPECT_EQ(w.FittedPreview(), first);

  // Another pane size: a new copy of the new size.
  w.PreviewCanvas.SetWidth(300);
  Pane();
  ASSERT_TRUE(w.FittedPreview());
  EXPECT_NE(w.FittedPreview(), first);
  EXPECT_EQ(w.FittedPreview()->Width(), 300);
  EXPECT_EQ(w.FittedPreview()->Height(), 225);
  const fw::Ref<fw::Picture> second = w.FittedPreview();

  // Another picture of the same size, even one made where the old one was.
  Module1::previewPic = nullptr;
  Module1::previewPic = Solid(640, 480, fw::RGB(200, 10, 10));
  auto pane = Pane();
  ASSERT_TRUE(w.FittedPreview());
  EXPECT_NE(w.FittedPreview(), second);
  EXPECT_EQ(pane->RGBSurface().Pixel(150, 150), fw::RGB(200, 10, 10));

  // No picture: the copy goes with it.
  Module1::previewPic = nullptr;
  Pane();
  EXPECT_FALSE(w.FittedPreview());
}

TEST_F(MainWindowPreviewTest, DraggingPansTheUnscaledPicture) {
  MainWindow& w = Win();
  Module1::previewPic = Solid(100, 80);  // drawn at (169, 120)
  w.ScaleToFitCheckbox.SetValue(false);
  ASSERT_FALSE(w.ScalePreviewToFit);
  fw::testing::Activate(w);

  Down(100, 100);
  Move(100, 100);  // the first step only marks the start
  EXPECT_EQ(w.previewCanvasXorgin, 0);
  EXPECT_EQ(w.previewCanvasLastX, 100);
  Move(150, 100);
  EXPECT_EQ(w.previewCanvasXorgin, 50);
  EXPECT_EQ(w.previewCanvasYorgin, 0);
  EXPECT_EQ(w.PreviewCanvas.MouseCursor(), fw::MouseCursorKind::HandClosed);
  auto pane = Pane();
  EXPECT_EQ(pane->RGBSurface().Pixel(218, 150), kBlack);
  EXPECT_EQ(pane->RGBSurface().Pixel(219, 150), kPhoto);
  EXPECT_EQ(pane->RGBSurface().Pixel(318, 150), kPhoto);
  // Down and left follow as they come; right stops at the picture's width.
  Move(130, 130);
  EXPECT_EQ(w.previewCanvasXorgin, 30);
  EXPECT_EQ(w.previewCanvasYorgin, 30);
  Move(300, 130);
  EXPECT_EQ(w.previewCanvasXorgin, 100);
  Up(300, 130);
  EXPECT_EQ(w.previewCanvasLastX, 0);
  EXPECT_EQ(w.previewCanvasLastY, 0);
  EXPECT_EQ(w.previewCanvasXorgin, 100);  // the pan stays after the release

  // A press starting on the left edge records again before anything moves.
  w.previewCanvasXorgin = w.previewCanvasYorgin = 0;
  Down(0, 50);
  Move(0, 50);
  Move(30, 50);
  EXPECT_EQ(w.previewCanvasXorgin, 0);
  Move(60, 55);
  EXPECT_EQ(w.previewCanvasXorgin, 30);
  EXPECT_EQ(w.previewCanvasYorgin, 5);
  Up(60, 55);

  // With scaling on a drag moves nothing.
  w.ScaleToFitCheckbox.SetValue(true);
  ASSERT_TRUE(w.ScalePreviewToFit);
  w.previewCanvasXorgin = w.previewCanvasYorgin = 0;
  Down(100, 100);
  Move(100, 100);
  Move(150, 120);
  Up(150, 120);
  EXPECT_EQ(w.previewCanvasXorgin, 0);
  EXPECT_EQ(w.previewCanvasYorgin, 0);
}

TEST_F(MainWindowPreviewTest, DragWithoutPictureOnlyRecords) {
  MainWindow& w = Win();
  w.ScalePreviewToFit = false;
  w.PreviewCanvas_MouseDrag(10, 10);
  w.PreviewCanvas_MouseDrag(60, 40);
  EXPECT_EQ(w.previewCanvasXorgin, 0);
  EXPECT_EQ(w.previewCanvasYorgin, 0);
  EXPECT_EQ(w.previewCanvasLastX, 60);
  EXPECT_EQ(w.previewCanvasLastY, 40);
}

TEST_F(MainWindowPreviewTest, CursorsOverThePane) {
  MainWindow& w = Win();
  w.ScalePreviewToFit = false;
  fw::testing::Activate(w);
  // Over the pane the open hand shows across the application; leaving it brings the pointer back.
  fw::testing::MouseMove(w, 400, 30);
  Move(100, 100);
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::HandOpen);
  EXPECT_EQ(fw::testing::ShownMouseCursor(), std::optional(fw::MouseCursorKind::HandOpen));
  fw::testing::MouseMove(w, 400, 30);
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::Arrow);
  EXPECT_EQ(fw::testing::ShownMouseCursor(), std::nullopt);

  // Releasing outside the pane resets the pointer; inside it keeps the hand.
  w.PreviewCanvas_MouseMove(10, 10);
  w.PreviewCanvas_MouseUp(200, 100);
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::HandOpen);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 10}, {440, 10}, {10, -1}, {10, 321}}) {
    w.PreviewCanvas_MouseMove(10, 10);
    w.previewCanvasLastX = w.previewCanvasLastY = 7;
    w.PreviewCanvas_MouseUp(x, y);
    EXPECT_EQ(AppCursor(), fw::MouseCursorKind::Arrow) << x << "," << y;
    EXPECT_EQ(w.previewCanvasLastX, 0);
    EXPECT_EQ(w.previewCanvasLastY, 0);
  }

  // With scaling on the pane leaves the cursor alone, but leaving still resets it.
  w.ScalePreviewToFit = true;
  w.PreviewCanvas_MouseEnter();
  w.PreviewCanvas_MouseMove(10, 10);
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::Arrow);
  fw::Application::Instance()->SetMouseCursor(fw::MouseCursorKind::HandOpen);
  w.PreviewCanvas_MouseExit();
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::Arrow);
}

TEST_F(MainWindowPreviewTest, ReleaseOutsideThePaneResetsThePointer) {
  MainWindow& w = Win();
  Module1::previewPic = Solid(100, 80);
  w.ScalePreviewToFit = false;
  fw::testing::Activate(w);
  Move(100, 100);
  ASSERT_EQ(AppCursor(), fw::MouseCursorKind::HandOpen);
  Down(100, 100);
  Move(100, 100);
  Move(120, 100);
  Move(120, -40);  // over the toolbar, the press still the pane's
  Up(120, -40);
  EXPECT_EQ(AppCursor(), fw::MouseCursorKind::Arrow);
  EXPECT_EQ(w.previewCanvasLastX, 0);
  // The closed hand goes with the drag.
  EXPECT_EQ(w.PreviewCanvas.MouseCursor(), fw::MouseCursorKind::Arrow);
}

TEST_F(MainWindowPreviewTest, ScaleBoxAndSizeMenu) {
  MainWindow& w = Win();
  Module1::previewPic = Solid(100, 80);
  w.ScaleToFitCheckbox.SetValue(false);
  EXPECT_FALSE(w.ScalePreviewToFit);
  w.previewCanvasXorgin = 12;
  w.previewCanvasYorgin = -7;
  auto pane = Pane();
  EXPECT_EQ(pane->RGBSurface().Pixel(181, 113), kPhoto);  // at (169 + 12, 120 - 7)
  EXPECT_EQ(pane->RGBSurface().Pixel(180, 113), kBlack);
  EXPECT_EQ(pane->RGBSurface().Pixel(181, 112), kBlack);

  // Another size keeps the pan.
  w.PreviewSizePopup.AddRow("iPod Screen");
  w.PreviewSizePopup.AddRow("TV output");
  w.PreviewSizePopup.SetListIndex(1);
  w.PreviewSizePopup_Change();
  EXPECT_EQ(w.previewCanvasXorgin, 12);
  EXPECT_EQ(w.previewCanvasYorgin, -7);

  // Scaling on again drops it at the next paint.
  w.ScaleToFitCheckbox.SetValue(true);
  EXPECT_TRUE(w.ScalePreviewToFit);
  Pane();
  EXPECT_EQ(w.previewCanvasXorgin, 0);
  EXPECT_EQ(w.previewCanvasYorgin, 0);
}

TEST_F(MainWindowPreviewTest, PhotoButtonsAreDressed) {
  // The buttons dress when the window opens: open it again beside the resources.
  Win().Close();
  fw::Thread::Sleep(0);
  Remember("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
  MainWindow& w = Win();
  w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
  struct Row {
    ButtonCanvas& button;
    fw::Ref<fw::Picture> icon, mask;
    const char* text;
  };
  for (const Row& r : {Row{w.LastPreviewButton, back_32(), back_32_mask(), "Last"},
                       Row{w.NextPreviewButton, forwd_32(), forwd_32_mask(), "Next"},
                       Row{w.QuickSaveButton, save_32(), save_32_mask(), "Quick Save"}}) {
    ASSERT_TRUE(r.icon);
    EXPECT_EQ(r.button.iconNormal, r.icon) << r.text;
    EXPECT_EQ(r.button.iconMask, r.mask) << r.text;
    EXPECT_EQ(r.button.buttonText, r.text);
  }
}

TEST_F(MainWindowPreviewTest, SteppingThroughTheAlbum) {
  MainWindow& w = Win();
  tables::Fill({3, 2});
  struct Case {
    const char* what;
    bool next;
    int album, from, to;  // to == from: nothing happens
  };
  const std::vector<Case> cases = {
      {"next", true, 0, 1, 2},
      {"next at the last photo", true, 0, 2, 2},
      {"previous", false, 0, 2, 1},
      {"previous at the first photo", false, 0, 0, 0},
      {"next right after choosing an album", true, 1, -1, 0},
      {"previous right after choosing an album", false, 1, -1, -1},
      {"next in a smaller album", true, 1, 1, 1},
      {"previous from past the album's end", false, 1, 5, 5},
      {"album outside the tables", true, 7, 0, 0},
      {"negative album", false, -1, 1, 1},
  };
  for (const Case& c : cases) {
    Module1::currentAlbum = c.album;
    Module1::currentAlbumPosition = c.from;
    Module1::currentPreview = 99;
    w.previewCanvasXorgin = w.previewCanvasYorgin = w.previewCanvasLastX = w.previewCanvasLastY = 3;
    if (c.next)
      w.NextPreviewButton.Action();
    else
      w.LastPreviewButton.Action();
    EXPECT_EQ(Module1::currentAlbumPosition, c.to) << c.what;
    const bool moved = c.to != c.from;
    EXPECT_EQ(Module1::currentPreview, moved ? c.to : 99) << c.what;
    EXPECT_EQ(w.previewCanvasXorgin, moved ? 0 : 3) << c.what;
    EXPECT_EQ(w.previewCanvasLastY, moved ? 0 : 3) << c.what;
  }

  // A count larger than the positions the table holds never reaches past them.
  Module1::currentAlbum = 0;
  Module1::aAlbumInfo(0) = 10;
  Module1::currentAlbumPosition = 2;
  w.NextPreviewAction();
  EXPECT_EQ(Module1::currentAlbumPosition, 2);

  // No library loaded: nothing.
  Module1::aAlbumInfo(0) = 3;
  Module1::totalImages = 0;
  Module1::currentAlbumPosition = 1;
  w.NextPreviewAction();
  w.LastPreviewAction();
  EXPECT_EQ(Module1::currentAlbumPosition, 1);
}

TEST_F(MainWindowPreviewTest, NextOntoTheSecondPageKeepsThePage) {
  MainWindow& w = Win();
  tables::Fill({1000});
  Module1::currentPage = 1;
  Module1::currentAlbumPosition = 499;
  w.NextPreviewAction();
  EXPECT_EQ(Module1::currentAlbumPosition, 500);
  EXPECT_EQ(Module1::currentPreview, 500);
  EXPECT_EQ(Module1::currentPage, 1);
}

TEST_F(MainWindowPreviewTest, ArrowKeysStepThePreview) {
  MainWindow& w = Win();
  tables::Fill({3});
  fw::testing::Activate(w);
  // A focused scroll bar, menu or check box keeps the arrows for itself;
  // disabled, they pass them on to the window.
  for (fw::Control* c : std::vector<fw::Control*>{&w.ScrollBar1, &w.PreviewSizePopup, &w.ScaleToFitCheckbox,
                                                  &w.VolumePopup, &w.ScrollBar2})
    c->SetEnabled(false);
  fw::testing::KeyDown(w, "\x1d");
  EXPECT_EQ(Module1::currentAlbumPosition, 1);
  fw::testing::KeyDown(w, "\x1d");
  fw::testing::KeyDown(w, "\x1d");  // at the last photo: stays
  EXPECT_EQ(Module1::currentAlbumPosition, 2);
  EXPECT_EQ(Module1::currentPreview, 2);
  fw::testing::KeyDown(w, "\x1c");
  EXPECT_EQ(Module1::currentAlbumPosition, 1);
  EXPECT_EQ(Module1::currentPreview, 1);
}

// "Full Resolution" for an original the iPod does not hold: the pane shows the
// picture that says so, its two lines readable, whether the file is gone, the
// photo stores no original, or no iPod volume is there to read one from.
TEST_F(MainWindowPreviewTest, AMissingOriginalShowsItsLinesInThePane) {
  MainWindow& w = Win();
  const std::string volume = fixtures::MakeTempFolder("kp-preview-volume");
  std::filesystem::create_directories(volume + "/Photos");
  tables::Fill({3});
  Module1::aFullResFile(0) = ":Full Resolution:2006:IMG_0.JPG";  // gone from the volume
  Module1::aFullResFile(2) = ":Full Resolution:2006:IMG_2.JPG";
  // Photo 1 stores no original; photo 0 puts the row in the menu.
  w.PreviewSizePopup.AddRow("Full Resolution");
  w.PreviewSizePopup.SetListIndex(0);

  // Bright pixels in a band of rows around the pane's middle.
  auto bright = [](const fw::Picture& pane, int from, int to) {
    int n = 0;
    const fw::RGBSurface& s = pane.RGBSurface();
    for (int y = from; y < to; ++y)
      for (int x = 1; x < pane.Width() - 1; ++x) {
        const fw::Color c = s.Pixel(x, y);
        n += fw::Red(c) > 128 && fw::Green(c) > 128 && fw::Blue(c) > 128;
      }
    return n;
  };
  struct Case {
    const char* what;
    int photo;
    std::string volume;
  };
  for (const Case& c : {Case{"file gone", 0, volume}, Case{"none stored", 1, volume}, Case{"no volume", 2, ""}}) {
    Module1::currentiPodPath = c.volume;
    Module1::previewPic = nullptr;
    Module1::currentPreview = c.photo;
    w.DrawPreview(c.photo);
    ASSERT_TRUE(Module1::previewPic) << c.what;
    EXPECT_EQ(Module1::previewPic->Width(), 2048) << c.what;
    auto pane = Pane();
    const int middle = pane->Height() / 2;
    // "Full Resolution File" stands on the middle line, "Not Found" under it.
    EXPECT_GT(bright(*pane, middle - 40, middle), 100) << c.what;
    EXPECT_GT(bright(*pane, middle + 8, middle + 45), 100) << c.what;
    EXPECT_EQ(bright(*pane, 1, middle - 60) + bright(*pane, middle + 70, pane->Height() - 1), 0) << c.what;
  }
  Module1::currentiPodPath.clear();
  fixtures::RemoveTree(volume);
}

}  // namespace

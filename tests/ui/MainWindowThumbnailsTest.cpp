// The thumbnail column: pages, rows and highlight as painted, the scroll bar,
// the click zones of thumbnails and check boxes, the page buttons and the
// button timer, and paints over tables that do not agree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/widgets/DialogScript.h"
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

constexpr fw::Color kWhite = fw::RGB(255, 255, 255);
constexpr fw::Color kGrey = fw::RGB(128, 128, 128);

// Where row r of the column starts, in canvas coordinates.
int RowTop(int r, int scroll = 0) { return 15 + 60 * r + scroll; }

class MainWindowThumbnailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    tables::Clear();
    fw::testing::DialogScript::Clear();
    config_ = fixtures::MakeTempFolder("kp-thumbs");
    Remember("XDG_CONFIG_HOME", config_);
    // The pictures come from the program's resource folder, except in the
    // test of their absence: the window's open step loads them for good.
    appDir_ = fixtures::MakeTempFolder("kp-thumbs-app");
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (test != "MissingCheckBoxPictureEndsThePaintWithOneMessage")
      std::filesystem::create_directory_symlink(KESTROVA_SOURCE_DIR "/resources", appDir_ + "/resources");
    Remember("KESTROVA_APP_DIR", appDir_);
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    // Shown and exposed, so that a refresh paints at once.
    fw::Thread::Sleep(0);
  }

  void TearDown() override {
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config_);
    fixtures::RemoveTree(appDir_);
    tables::Clear();
    Module1::ResetToStartValues();
  }

  void Remember(const std::string& name, const std::string& value) { env_.Set(name, value); }

  static MainWindow& W() { return MainWindow::Instance(); }

  // The column as the screen shows it.
  static fw::Ref<fw::Picture> Shot() { return W().AlbumCanvas.Grab(); }

  // A click released at a point of the canvas.
  static void Click(int x, int y) {
    ASSERT_TRUE(W().AlbumCanvas_MouseDown(x, y));
    W().AlbumCanvas_MouseUp(x, y);
  }

  // The middle of row r's thumbnail, when it lies inside the canvas.
  static fw::Color ThumbPixel(const fw::Picture& shot, int r, int scroll = 0) {
    return shot.RGBSurface().Pixel(55, RowTop(r, scroll) + 20);
  }

  std::string config_, appDir_;
  ScopedEnv env_;
};

// Runs first so that, in a process of its own, the check-box pictures have
// not been loaded yet.
TEST_F(MainWindowThumbnailsTest, MissingCheckBoxPictureEndsThePaintWithOneMessage) {
  if (CheckBoxT() || CheckBoxF()) GTEST_SKIP() << "check-box pictures already loaded in this process";
  tables::Fill({3});
  fw::Ref<fw::Picture> shot;
  EXPECT_NO_THROW(shot = Shot());
  EXPECT_NO_THROW(Shot());
  EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());  // never inside the paint
  fw::Thread::Sleep(20);
  EXPECT_EQ(fw::testing::DialogScript::Messages(), std::vector<std::string>{"NilObject in AlbumCanvas Paint"});
  // The rest of the paint, the border included, was skipped.
  ASSERT_TRUE(shot);
  EXPECT_NE(shot->RGBSurface().Pixel(0, 150), kGrey);
}

TEST_F(MainWindowThumbnailsTest, PagesOfTheCurrentAlbum) {
  struct Case {
    int photos, page;
    const char* counter;
    int totalPages, posterHeight;
  };
  const Case cases[] = {
      {3, 1, "1 of 1", 1, 240},        {499, 1, "1 of 1", 1, 30000},   {500, 1, "1 of 1", 1, 30060},
      {501, 2, "2 of 2", 2, 120},      {1000, 2, "2 of 2", 2, 30060},  {1001, 1, "1 of 3", 3, 30060},
      {1001, 3, "3 of 3", 3, 120},     {1001, 9, "3 of 3", 3, 120},    {300, 4, "1 of 1", 1, 18060},
  };
  for (const Case& c : cases) {
    tables::Fill({c.photos});
    Module1::currentPage = c.page;
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(W().PageStatic.Text(), c.counter) << c.photos << " p" << c.page;
    EXPECT_EQ(Module1::totalPages, c.totalPages) << c.photos;
    EXPECT_EQ(W().lastPosterHeight, c.posterHeight) << c.photos << " p" << c.page;
    EXPECT_GE(Module1::currentPage, 1);
    EXPECT_LE(Module1::currentPage, c.totalPages);
    // The page's first row is its first position's photo.
    const int first = (Module1::currentPage - 1) * 500;
    EXPECT_EQ(ThumbPixel(*shot, 0), tables::ThumbColor(first)) << c.photos << " p" << c.page;
    if (c.posterHeight == 120) {
      EXPECT_EQ(ThumbPixel(*shot, 1), kWhite) << c.photos;  // a single row
    }
  }

  // An album without photos: the white ground and the grey border only.
  tables::Fill({3, 0});
  Module1::currentAlbum = 1;
  auto shot = Shot();
  EXPECT_EQ(W().PageStatic.Text(), "1 of 1");
  EXPECT_EQ(W().lastPosterHeight, 60);
  EXPECT_EQ(ThumbPixel(*shot, 0), kWhite);
  EXPECT_EQ(shot->RGBSurface().Pixel(0, 100), kGrey);
  EXPECT_EQ(shot->RGBSurface().Pixel(100, 100), kGrey);

  // With no photos loaded the counts stay as they were.
  tables::Clear();
  W().lastPosterHeight = 777;
  Shot();
  EXPECT_EQ(W().lastPosterHeight, 777);
  EXPECT_EQ(W().PageStatic.Text(), "1 of 1");
}

TEST_F(MainWindowThumbnailsTest, ScrollBarFollowsTheColumnHeight) {
  MainWindow& w = W();
  ASSERT_EQ(w.AlbumCanvas.Height(), 286);
  struct Case {
    int rows, posterHeight;
    bool enabled;
    int maximum;  // -1: left as it was
  };
  for (Case c : {Case{3, 240, false, -1}, Case{4, 300, false, -1}, Case{5, 360, true, 34}, Case{10, 660, true, 334}}) {
    tables::Fill({c.rows});
    w.ScrollBar1.SetMaximum(100);
    w.scrollPosition = -30;
    Shot();
    EXPECT_EQ(w.lastPosterHeight, c.posterHeight) << c.rows;
    EXPECT_EQ(w.ScrollBar1.Enabled(), c.enabled) << c.rows;
    if (c.enabled) {
      EXPECT_EQ(w.ScrollBar1.Maximum(), c.maximum) << c.rows;
    } else {
      EXPECT_EQ(w.ScrollBar1.Maximum(), 100) << c.rows;
      EXPECT_EQ(w.scrollPosition, 0) << c.rows;
    }
  }

  // One wheel step moves the column a line step, never past the Maximum.
  tables::Fill({10});
  w.ScrollBar1.SetValue(0);
  Shot();
  EXPECT_FALSE(w.AlbumCanvas_MouseWheel(50, 50, 0, 1));
  EXPECT_EQ(w.ScrollBar1.Value(), 70);
  EXPECT_EQ(w.scrollPosition, -70);
  EXPECT_EQ(ThumbPixel(*Shot(), 2, -70), tables::ThumbColor(2));
  for (int i = 0; i < 10; ++i) w.AlbumCanvas_MouseWheel(50, 50, 0, 1);
  EXPECT_EQ(w.ScrollBar1.Value(), 334);
  EXPECT_EQ(w.scrollPosition, -334);
  w.AlbumCanvas_MouseWheel(50, 50, 0, -10);
  EXPECT_EQ(w.scrollPosition, 0);

  // A column that fits is never scrolled.
  tables::Fill({4});
  Shot();
  w.ScrollBar1.SetMaximum(500);
  w.ScrollBar1.SetValue(200);
  EXPECT_FALSE(w.ScrollBar1.Enabled());
  EXPECT_EQ(w.scrollPosition, 0);

  // Through the window's own wheel event.
  tables::Fill({10});
  w.ScrollBar1.SetValue(0);
  Shot();
  fw::testing::MouseWheel(w, w.AlbumCanvas.Left() + 50, w.AlbumCanvas.Top() + 50, 0, 1);
  EXPECT_EQ(w.ScrollBar1.Value(), 70);
}

TEST_F(MainWindowThumbnailsTest, ThumbnailZonesPickTheirRow) {
  struct Case {
    int x, contentY, scroll;
    int position;  // -1: nothing happens
  };
  const Case cases[] = {
      {55, 16, 0, 0},    {55, 64, 0, 0},   {55, 65, 0, -1},  {55, 70, 0, -1},  {55, 74, 0, -1},
      {55, 15, 0, -1},   {55, 5, 0, -1},   {55, 75, 0, 1},   {55, 124, 0, 1},  {55, 125, 0, -1},
      {31, 40, 0, 0},    {79, 40, 0, 0},   {30, 40, 0, -1},  {80, 40, 0, -1},  {55, 255, 0, 4},
      {55, 316, -70, 5}, {55, 95, -70, 1}, {55, 72, -70, -1},
  };
  tables::Fill({6});
  MainWindow& w = W();
  for (const Case& c : cases) {
    w.scrollPosition = c.scroll;
    Module1::currentAlbumPosition = 99;
    Module1::currentPreview = 99;
    w.previewCanvasXorgin = w.previewCanvasYorgin = w.previewCanvasLastX = w.previewCanvasLastY = 7;
    Click(c.x, c.contentY + c.scroll);
    const bool hit = c.position >= 0;
    EXPECT_EQ(Module1::currentAlbumPosition, hit ? c.position : 99) << c.x << "," << c.contentY;
    EXPECT_EQ(Module1::currentPreview, hit ? c.position : 99) << c.x << "," << c.contentY;
    EXPECT_EQ(w.previewCanvasXorgin + w.previewCanvasYorgin + w.previewCanvasLastX + w.previewCanvasLastY,
              hit ? 0 : 28)
        << c.x << "," << c.contentY;
  }

  // Rows past the album's photos, and the canvas's own edges, do nothing.
  tables::Fill({3});
  w.scrollPosition = 0;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{55, RowTop(3) + 5}, {55, 0}, {0, 40}, {55, 286}, {101, 40}}) {
    Module1::currentAlbumPosition = 1;
    Click(x, y);
    EXPECT_EQ(Module1::currentAlbumPosition, 1) << x << "," << y;
  }
  Module1::totalImages = 0;
  Click(55, 40);
  EXPECT_EQ(Module1::currentAlbumPosition, 1);
}

TEST_F(MainWindowThumbnailsTest, ClickThroughTheWindowPreviewsAndMovesTheHighlight) {
  tables::Fill({3});
  MainWindow& w = W();
  Module1::currentPreview = 0;
  w.AlbumCanvas.Refresh();
  fw::testing::MouseDown(w, w.AlbumCanvas.Left() + 55, w.AlbumCanvas.Top() + RowTop(1) + 10);
  fw::testing::MouseUp(w, w.AlbumCanvas.Left() + 55, w.AlbumCanvas.Top() + RowTop(1) + 10);
  EXPECT_EQ(Module1::currentAlbumPosition, 1);
  EXPECT_EQ(Module1::currentPreview, 1);

  auto shot = Shot();
  const fw::RGBSurface& s = shot->RGBSurface();
  const int t = RowTop(1);
  EXPECT_EQ(s.Pixel(27, t + 10), fw::RGB(151, 223, 255));
  EXPECT_EQ(s.Pixel(28, t + 10), fw::RGB(125, 192, 255));
  EXPECT_EQ(s.Pixel(29, t + 10), fw::RGB(71, 142, 255));
  EXPECT_EQ(s.Pixel(40, t - 3), fw::RGB(151, 223, 255));
  EXPECT_EQ(s.Pixel(40, t + 41 + 2), fw::RGB(151, 223, 255));
  EXPECT_EQ(s.Pixel(82, t + 10), fw::RGB(151, 223, 255));
  EXPECT_EQ(s.Pixel(30, t + 10), tables::ThumbColor(1));
  for (int r : {0, 2}) {
    EXPECT_EQ(s.Pixel(27, RowTop(r) + 10), kWhite) << r;
    EXPECT_EQ(s.Pixel(29, RowTop(r) + 10), kWhite) << r;
  }
}

TEST_F(MainWindowThumbnailsTest, HighlightOnlyOnThePreviewedPhoto) {
  // Album 1 holds photos 0..2 as well: a photo is highlighted in every album it is in.
  tables::Fill({600, 3});
  struct Case {
    int album, page, preview;
    int row;  // -1: no row highlighted
  };
  for (Case c : {Case{0, 1, 2, 2}, Case{1, 1, 2, 2}, Case{0, 1, 550, -1}, Case{0, 2, 501, 1}, Case{0, 2, 3, -1}}) {
    Module1::currentAlbum = c.album;
    Module1::currentPage = c.page;
    Module1::currentPreview = c.preview;
    auto shot = Shot();
    for (int r = 0; r < 4; ++r) {
      const fw::Color outer = shot->RGBSurface().Pixel(27, RowTop(r) + 10);
      EXPECT_EQ(outer, r == c.row ? fw::RGB(151, 223, 255) : kWhite) << c.album << "/" << c.preview << " row " << r;
    }
  }
}

TEST_F(MainWindowThumbnailsTest, WithoutThumbnailsEveryRowShowsThePlaceholder) {
  tables::Fill({4}, false);
  Module1::isSelected(0, 1) = true;
  auto shot = Shot();
  const fw::RGBSurface& s = shot->RGBSurface();
  fw::Ref<fw::Picture> on = CheckBoxT(), off = CheckBoxF();
  ASSERT_TRUE(on && off);
  // Each row its own box, and a name under the picture.
  auto expectBoxAndName = [&](const fw::RGBSurface& surface, int r) {
    bool box = false, name = false;
    for (int x = 10; x < 10 + on->Width(); ++x)
      for (int y = RowTop(r); y < RowTop(r) + 41; ++y) box |= surface.Pixel(x, y) != kWhite;
    for (int x = 5; x < 96; ++x)
      for (int y = RowTop(r) + 42; y < RowTop(r) + 59; ++y) name |= surface.Pixel(x, y) != kWhite;
    EXPECT_TRUE(box) << r;
    EXPECT_TRUE(name) << r;
  };
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(ThumbPixel(*shot, r), tables::ThumbColor(0)) << r;
    expectBoxAndName(s, r);
  }
  // The checked box differs from the unchecked ones.
  auto boxAt = [&](int r) {
    std::vector<fw::Color> px;
    for (int x = 10; x < 10 + on->Width(); ++x)
      for (int y = RowTop(r); y < RowTop(r) + 41; ++y) px.push_back(s.Pixel(x, y));
    return px;
  };
  EXPECT_EQ(boxAt(0), boxAt(2));
  EXPECT_NE(boxAt(0), boxAt(1));

  // With thumbnails loaded, a photo without one (photo 0's too, whose
  // picture the others would borrow with thumbnails off) is still a row of
  // the album: the filled picture of a bad slot, its box and its name.
  tables::Fill({3});
  Module1::aThumbnails(0) = nullptr;
  Module1::aThumbnails(1) = nullptr;
  shot = Shot();
  for (int r : {0, 1}) {
    for (int y = RowTop(r); y < RowTop(r) + 41; ++y)
      for (int x = 30; x < 80; ++x) ASSERT_EQ(shot->RGBSurface().Pixel(x, y), fw::RGB(0, 0, 0)) << x << "," << y;
    expectBoxAndName(shot->RGBSurface(), r);
  }
  EXPECT_EQ(ThumbPixel(*shot, 2), tables::ThumbColor(2));
  // Its box unchecks it like any other.
  Module1::isSelected(0, 1) = true;
  Click(10 + on->Width() / 2, RowTop(1) + 20);
  EXPECT_FALSE(Module1::isSelected(0, 1));
}

TEST_F(MainWindowThumbnailsTest, CheckBoxesToggleAndKeepTheAlbumStateUpToDate) {
  fw::Ref<fw::Picture> box = CheckBoxT();
  ASSERT_TRUE(box);
  const int cw = box->Width(), ch = box->Height();
  const double o = 15 + 41 / 2.0 - ch / 2.0;  // row 0's box top, content y
  const int x = 10 + cw / 2;
  tables::Fill({3});
  MainWindow& w = W();
  int listPaints = 0;
  w.AlbumListCanvas.Paint = [&](fw::Graphics&) { ++listPaints; };
  auto boxY = [&](int r) { return static_cast<int>(o) + 1 + 60 * r; };

  struct Step {
    int row;
    bool selected;
    int albumState, listPaints;
  };
  for (Step s : {Step{0, true, 2, 1}, Step{1, true, 2, 1}, Step{2, true, 1, 2}, Step{2, false, 2, 3},
                 Step{0, false, 2, 3}, Step{1, false, 0, 4}}) {
    Click(x, boxY(s.row));
    EXPECT_EQ(Module1::isSelected(0, s.row), s.selected) << s.row;
    EXPECT_EQ(Module1::aAlbumSelected(0), s.albumState) << s.row;
    EXPECT_EQ(listPaints, s.listPaints) << s.row;
  }
  EXPECT_EQ(Module1::currentAlbumPosition, 0);  // a box click does not preview

  // The zone: 15 high from the box's top, strictly inside its width.
  struct Zone {
    int x, y;
    bool hit;
  };
  const int top = static_cast<int>(o);
  const int last = static_cast<int>(o + 15 - 1e-9);
  for (Zone z : {Zone{x, top, false}, Zone{x, top + 1, true}, Zone{x, last, true}, Zone{x, last + 1, false},
                 Zone{10, top + 2, false}, Zone{11, top + 2, true}, Zone{10 + cw - 1, top + 2, true},
                 Zone{10 + cw, top + 2, false}, Zone{x, 60 + top + 1, true}}) {
    const int row = z.y >= 60 ? 1 : 0;
    const bool before = Module1::isSelected(0, row);
    Click(z.x, z.y);
    EXPECT_EQ(Module1::isSelected(0, row) != before, z.hit) << z.x << "," << z.y;
  }

  // A box below the album's photos is no photo's.
  Module1::aAlbumSelected(0) = 0;
  listPaints = 0;
  Click(x, boxY(3));
  EXPECT_EQ(listPaints, 0);
}

TEST_F(MainWindowThumbnailsTest, SecondPageClicksMapToPosition500) {
  tables::Fill({600});
  Module1::currentPage = 2;
  Shot();
  ASSERT_EQ(W().PageStatic.Text(), "2 of 2");
  Click(55, RowTop(0) + 10);
  EXPECT_EQ(Module1::currentAlbumPosition, 500);
  EXPECT_EQ(Module1::currentPreview, 500);
  fw::Ref<fw::Picture> box = CheckBoxT();
  ASSERT_TRUE(box);
  Click(10 + box->Width() / 2, static_cast<int>(15 + 41 / 2.0 - box->Height() / 2.0) + 2);
  EXPECT_TRUE(Module1::isSelected(0, 500));
  EXPECT_FALSE(Module1::isSelected(0, 0));
  EXPECT_EQ(Module1::aAlbumSelected(0), 2);
}

TEST_F(MainWindowThumbnailsTest, PageButtonsStayWithinThePages) {
  MainWindow& w = W();
  EXPECT_EQ(w.LastPageButton.iconNormal, skipb_16());
  EXPECT_EQ(w.LastPageButton.iconMask, skipb_16_mask());
  EXPECT_EQ(w.NextPageButton.iconNormal, skipf_16());
  EXPECT_EQ(w.NextPageButton.iconMask, skipf_16_mask());
  EXPECT_EQ(w.LastPageButton.buttonText, "");
  EXPECT_EQ(w.NextPageButton.buttonText, "");

  tables::Fill({1200});
  Shot();
  ASSERT_EQ(Module1::totalPages, 3);
  Module1::currentPreview = 7;
  // Each step shows its page from the top; at the last page nothing moves.
  struct Step {
    bool next;
    int page, value;
  };
  for (Step s : {Step{true, 2, 0}, Step{true, 3, 0}, Step{true, 3, 300}, Step{false, 2, 0}, Step{false, 1, 0},
                 Step{false, 1, 300}}) {
    w.ScrollBar1.SetValue(300);
    ASSERT_EQ(w.scrollPosition, -300);
    if (s.next)
      w.NextPageButton_Action();
    else
      w.LastPageButton_Action();
    EXPECT_EQ(Module1::currentPage, s.page);
    EXPECT_EQ(w.ScrollBar1.Value(), s.value) << s.page;
    EXPECT_EQ(w.scrollPosition, -s.value) << s.page;
    EXPECT_EQ(w.PageStatic.Text(), std::to_string(s.page) + " of 3");  // repainted
  }
  EXPECT_EQ(Module1::currentPreview, 7);  // the preview stays

  Module1::totalImages = 0;
  w.NextPageButton_Action();
  EXPECT_EQ(Module1::currentPage, 1);
}

TEST_F(MainWindowThumbnailsTest, ButtonTimerMatchesTheButtonsToPageAndPhoto) {
  MainWindow& w = W();
  fw::testing::Activate(w);
  ASSERT_TRUE(w.CurrentlyActive());
  tables::Fill({1200, 3});
  struct Case {
    int album, position, page, totalPages;
    bool next, last, nextPage, lastPage;
  };
  for (Case c : {Case{1, -1, 1, 1, true, false, false, false}, Case{1, 2, 1, 1, false, true, false, false},
                 Case{1, 1, 1, 1, true, true, false, false}, Case{0, 700, 2, 3, true, true, true, true},
                 Case{0, 1199, 3, 3, false, true, false, true}, Case{7, 0, 1, 1, false, false, false, false}}) {
    Module1::currentAlbum = c.album;
    Module1::currentAlbumPosition = c.position;
    Module1::currentPage = c.page;
    Module1::totalPages = c.totalPages;
    w.ButtonTimer_Action();
    EXPECT_EQ(w.NextPreviewButton.ButtonEnabled(), c.next) << c.album << "/" << c.position;
    EXPECT_EQ(w.LastPreviewButton.ButtonEnabled(), c.last) << c.album << "/" << c.position;
    EXPECT_EQ(w.NextPageButton.ButtonEnabled(), c.nextPage) << c.album << "/" << c.position;
    EXPECT_EQ(w.LastPageButton.ButtonEnabled(), c.lastPage) << c.album << "/" << c.position;
  }

  // While a load runs the buttons keep their state; the pane still follows the window.
  Module1::BuildThreadRunning = true;
  Module1::currentAlbum = 1;
  Module1::currentAlbumPosition = 1;
  w.PreviewCanvas.SetWidth(100);
  w.ButtonTimer_Action();
  EXPECT_FALSE(w.NextPreviewButton.ButtonEnabled());
  EXPECT_EQ(w.PreviewCanvas.Width(), w.Width() - w.PreviewCanvas.Left());
}

TEST_F(MainWindowThumbnailsTest, InconsistentTablesNeverThrowAndShowAtMostOneMessage) {
  tables::Fill({3});
  MainWindow& w = W();
  Module1::aAlbumInfo(0) = 1200;    // more photos than the album's table holds
  Module1::aAlbumImages(0, 1) = 99;  // a photo the photo table does not hold
  Module1::totalAlbums = 9;
  fw::Ref<fw::Picture> box = CheckBoxT();
  ASSERT_TRUE(box);
  const int boxY = static_cast<int>(15 + 41 / 2.0 - box->Height() / 2.0) + 2;
  for (int album : {0, 5, -1}) {
    for (int page : {1, 2, 3, 0}) {
      Module1::currentAlbum = album;
      Module1::currentPage = page;
      for (int scroll : {0, -200}) {
        w.scrollPosition = scroll;
        EXPECT_NO_THROW(Shot()) << album << " p" << page;
        for (int y : {RowTop(0) + 10, RowTop(1) + 10, RowTop(4) + 10}) {
          EXPECT_NO_THROW(Click(55, y));
          EXPECT_NO_THROW(Click(10 + box->Width() / 2, boxY + y - RowTop(0) - 10));
        }
      }
      EXPECT_NO_THROW(w.isSelectedStatus());
      EXPECT_NO_THROW(w.ButtonTimer_Action());
    }
  }
  fw::Thread::Sleep(20);
  EXPECT_LE(fw::testing::DialogScript::Messages().size(), 1u);

  // Rows the tables reach are drawn; the others stay blank.
  Module1::currentAlbum = 0;
  Module1::currentPage = 1;
  w.scrollPosition = 0;
  auto shot = Shot();
  EXPECT_EQ(W().PageStatic.Text(), "1 of 3");
  EXPECT_EQ(ThumbPixel(*shot, 0), tables::ThumbColor(0));
  EXPECT_EQ(ThumbPixel(*shot, 1), kWhite);
  EXPECT_EQ(ThumbPixel(*shot, 2), tables::ThumbColor(2));
  EXPECT_EQ(ThumbPixel(*shot, 3), kWhite);
}

// The paint is handed a picture far taller than the canvas: whatever it drew
// below the canvas's bottom edge would show there.
TEST_F(MainWindowThumbnailsTest, ScrollingAPageDrawsOnlyTheRowsInTheCanvas) {
  tables::Fill({500});
  MainWindow& w = W();
  const int H = w.AlbumCanvas.Height();
  Shot();
  const int maximum = w.ScrollBar1.Maximum();
  ASSERT_EQ(maximum, 30060 - H - 40);
  auto tall = std::make_shared<fw::Picture>(w.AlbumCanvas.Width(), 30100);
  fw::Graphics& g = tall->Graphics();
  const fw::RGBSurface& s = tall->RGBSurface();
  std::vector<int> values;
  for (int v = 0; v < maximum; v += 97) values.push_back(v);
  for (int v : {1, 2, 3, 26, 27, 28, 29, 45, 46, 47, 48, maximum - 1, maximum}) values.push_back(v);
  for (int v : values) {
    g.ForeColor = kWhite;
    g.FillRect(0, 0, tall->Width(), tall->Height());
    w.ScrollBar1.SetValue(v);
    ASSERT_EQ(w.scrollPosition, -v);
    // The highlight reaches 3 pixels above its row: preview the row just
    // under the canvas when there is one.
    int preview = (v / 60) % 500;
    for (int r = 0; r < 500; ++r)
      if (RowTop(r, -v) >= H && RowTop(r, -v) < H + 4) preview = r;
    Module1::currentPreview = preview;
    w.AlbumCanvas_Paint(g);
    int drawn = 0;
    for (int r = 0; r < 500; ++r) {
      const int t = RowTop(r, -v);
      const int reach = r == preview ? 3 : 0;
      if (t - reach >= H) {
        // Below the canvas: no picture, highlight or box.
        ASSERT_EQ(s.Pixel(55, t + 20), kWhite) << "value " << v << " row " << r;
        ASSERT_EQ(s.Pixel(27, t + 5), kWhite) << "value " << v << " row " << r;
        ASSERT_EQ(s.Pixel(12, t + 20), kWhite) << "value " << v << " row " << r;
      } else if (t >= H) {
        // Its highlight's top edge shows (above the border): the row is drawn.
        if (t - 3 < H - 1) {
          EXPECT_EQ(s.Pixel(27, t - 3), fw::RGB(151, 223, 255)) << "value " << v;
        }
      } else if (t + 41 > 0) {
        // Partly or wholly inside: drawn (the border rows aside).
        const int lo = std::max(t, 1), hi = std::min(t + 41, H - 1);
        if (hi > lo) {
          EXPECT_EQ(s.Pixel(55, (lo + hi) / 2), tables::ThumbColor(r)) << "value " << v << " row " << r;
        }
        ++drawn;
      }
    }
    EXPECT_GE(drawn, 4) << v;
    EXPECT_EQ(w.lastPosterHeight, 30060);
  }
}

TEST_F(MainWindowThumbnailsTest, PageStripIsWhiteWithAGreyBorder) {
  auto shot = W().AlbumControlCanvas.Grab();
  ASSERT_TRUE(shot);
  const fw::RGBSurface& s = shot->RGBSurface();
  EXPECT_EQ(s.Pixel(0, 0), kGrey);
  EXPECT_EQ(s.Pixel(100, 20), kGrey);
  EXPECT_EQ(s.Pixel(50, 33), kGrey);
  EXPECT_EQ(s.Pixel(2, 2), kWhite);
}

}  // namespace

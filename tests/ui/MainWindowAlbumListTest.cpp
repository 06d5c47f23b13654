// The album list: its rows and highlight, the click zones and rows, the check
// states, choosing an album, the scroll bar and the wheel, the header, and
// the splitter at the column's right edge.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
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

namespace {

constexpr fw::Color kWhite = fw::RGB(255, 255, 255);
constexpr fw::Color kFrame = fw::RGB(128, 128, 128);
constexpr fw::Color kBand = fw::RGB(67, 151, 238);
constexpr fw::Color kBandEdge = fw::RGB(0, 92, 217);

using Cursor = fw::MouseCursorKind;

// Top of album i's row in the unscrolled list.
int RowTop(int i) { return 20 * i + 6; }

class MainWindowAlbumListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static App app;
    (void)app;
  }
  void SetUp() override {
    Module1::ResetToStartValues();
    tables::Clear();
    config = fixtures::MakeTempFolder("kp-albumlist");
    env.Set("XDG_CONFIG_HOME", config);
    // The icons and check boxes, from the source tree's resources folder.
    env.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
    Win().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    SetCursor(Cursor::Arrow);
  }
  void TearDown() override {
    SetCursor(Cursor::Arrow);
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    tables::Clear();
    Module1::ResetToStartValues();
  }

  static MainWindow& Win() { return MainWindow::Instance(); }
  static void SetCursor(Cursor c) { fw::Application::Instance()->SetMouseCursor(c); }
  static Cursor AppCursor() { return fw::Application::Instance()->MouseCursor(); }
  // n albums of one photo each.
  static void Albums(int n) { tables::Fill(std::vector<int>(static_cast<size_t>(n), 1)); }
  static fw::Ref<fw::Picture> List() { return Win().AlbumListCanvas.Grab(); }
  static fw::Ref<fw::Picture> Header() { return Win().AlbumListHeaderCanvas.Grab(); }
  // A click released at (x, y) of the list, as the window system delivers it.
  static void Click(int x, int y) {
    MainWindow& w = Win();
    fw::testing::MouseDown(w, w.AlbumListCanvas.Left() + x, w.AlbumListCanvas.Top() + y);
    fw::testing::MouseUp(w, w.AlbumListCanvas.Left() + x, w.AlbumListCanvas.Top() + y);
  }
  // The pointer moved to window point from, pressed there, dragged to and
  // released at window point to; whether the move armed the splitter.
  static bool Drag(int fromX, int fromY, int toX, int toY) {
    MainWindow& w = Win();
    fw::testing::MouseMove(w, fromX, fromY);
    const bool armed = w.okToSizeListCanvas && AppCursor() == Cursor::SplitterEastWest;
    fw::testing::MouseDown(w, fromX, fromY);
    fw::testing::MouseMove(w, toX, toY);
    fw::testing::MouseUp(w, toX, toY);
    return armed;
  }

  ScopedEnv env;
  std::string config;
};

// The pixels of a w x h block at (x, y).
std::vector<fw::Color> Block(const fw::Picture& pic, int x, int y, int w, int h) {
  std::vector<fw::Color> out;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) out.push_back(pic.RGBSurface().Pixel(i, j));
  return out;
}

bool AllWhite(const std::vector<fw::Color>& block) {
  return std::all_of(block.begin(), block.end(), [](fw::Color c) { return c == kWhite; });
}

bool Dark(fw::Color c) { return fw::Red(c) < 100 && fw::Green(c) < 100 && fw::Blue(c) < 100; }

TEST_F(MainWindowAlbumListTest, PaintsFrameBandIconsAndBoxes) {
  MainWindow& w = Win();
  tables::Fill({4, 3, 2, 1, 1});
  Module1::currentAlbum = 4;
  for (int a = 0; a < 4; ++a) Module1::aAlbumSelected(a) = std::vector<int>{0, 1, 2, 7}[static_cast<size_t>(a)];
  auto pic = List();
  const int W = w.AlbumListCanvas.Width(), H = w.AlbumListCanvas.Height();
  ASSERT_EQ(W, 133);
  EXPECT_EQ(Module1::listSpacing, 20);
  EXPECT_EQ(Module1::listIconXOffset, 3);
  EXPECT_EQ(Module1::listCheckXOffset, 23);
  EXPECT_EQ(Module1::listNameXoffset, 41);
  EXPECT_EQ(w.lastListHeight, 120);
  const fw::RGBSurface& s = pic->RGBSurface();
  EXPECT_EQ(s.Pixel(0, 200), kFrame);
  EXPECT_EQ(s.Pixel(W - 1, 200), kFrame);
  EXPECT_EQ(s.Pixel(60, H - 1), kFrame);
  EXPECT_EQ(s.Pixel(60, 200), kWhite);

  // The current album's band: 18 lines, the first in the edge colour, over the frame's sides.
  const int band = RowTop(4);
  EXPECT_EQ(s.Pixel(60, band), kBandEdge);
  for (int y : {band + 1, band + 9, band + 17}) {
    EXPECT_EQ(s.Pixel(0, y), kBand) << y;
    EXPECT_EQ(s.Pixel(W - 1, y), kBand) << y;
  }
  EXPECT_EQ(s.Pixel(1, band + 18), kWhite);
  EXPECT_EQ(s.Pixel(1, band - 1), kWhite);

  // The library's icon differs from the albums' icon; boxes by check state,
  // none for a state outside 0..2.
  EXPECT_FALSE(AllWhite(Block(*pic, 3, RowTop(0), 16, 16)));
  EXPECT_NE(Block(*pic, 3, RowTop(0), 16, 16), Block(*pic, 3, RowTop(1), 16, 16));
  EXPECT_EQ(Block(*pic, 3, RowTop(1), 16, 16), Block(*pic, 3, RowTop(2), 16, 16));
  std::vector<std::vector<fw::Color>> boxes;
  for (int a = 0; a < 4; ++a) boxes.push_back(Block(*pic, 23, RowTop(a), 14, 14));
  for (int a = 0; a < 3; ++a) EXPECT_FALSE(AllWhite(boxes[static_cast<size_t>(a)])) << a;
  EXPECT_NE(boxes[0], boxes[1]);
  EXPECT_NE(boxes[1], boxes[2]);
  EXPECT_NE(boxes[0], boxes[2]);
  EXPECT_TRUE(AllWhite(boxes[3]));

  // No rows while nothing is loaded or a load runs; the last height stays.
  for (bool loading : {true, false}) {
    Module1::BuildThreadRunning = loading;
    Module1::totalImages = loading ? 4 : 0;
    Module1::totalAlbums = 30;
    auto empty = List();
    EXPECT_TRUE(AllWhite(Block(*empty, 1, 1, W - 2, H - 2))) << loading;
    EXPECT_EQ(w.lastListHeight, 120) << loading;
  }
}

TEST_F(MainWindowAlbumListTest, LabelIsNameAndCountCondensedToTheList) {
  MainWindow& w = Win();
  tables::Fill({12, 12, 3});
  Module1::currentAlbum = 0;
  const std::string longName(120, 'W');
  Module1::aAlbumNames(1) = "Holiday";
  Module1::aAlbumNames(2) = longName;
  const int W = w.AlbumListCanvas.Width();
  // A label as the list draws it in a row: black, at x 41, on the baseline
  // 14 below the row's top, at most W - 41 wide and condensed.
  auto expected = [&](const std::string& label) {
    auto pic = std::make_shared<fw::Picture>(W, 20);
    fw::Graphics& g = pic->Graphics();
    g.ForeColor = kWhite;
    g.FillRect(0, 0, W, 20);
    g.ForeColor = fw::RGB(0, 0, 0);
    g.DrawString(label, 41, 14, W - 41, true);
    return Block(*pic, 41, 0, W - 42, 20);
  };
  struct Case {
    bool counts;
    int row;
    std::string label;
  };
  for (const Case& c : {Case{true, 1, "Holiday (12)"}, Case{false, 1, "Holiday"}, Case{true, 2, longName + " (3)"}}) {
    Module1::DisplayAlbumPhotoCounts = c.counts;
    auto pic = List();
    EXPECT_EQ(Block(*pic, 41, RowTop(c.row), W - 42, 20), expected(c.label)) << c.label;
  }
}

TEST_F(MainWindowAlbumListTest, ClickZonesByX) {
  MainWindow& w = Win();
  tables::Fill({4, 3, 2});
  List();
  const int W = w.AlbumListCanvas.Width();
  enum Effect { None, Choose, Toggle };
  struct Case {
    int x;
    Effect effect;
  };
  const std::vector<Case> cases = {{-1, None},   {0, None},  {1, Choose},  {22, Choose},    {23, None}, {24, Toggle},
                                   {40, Toggle}, {41, None}, {42, Choose}, {W - 1, Choose}, {W, None},  {W + 5, None}};
  for (const Case& c : cases) {
    Module1::currentAlbum = 0;
    Module1::aAlbumSelected(1) = 0;
    w.AlbumListCanvas_MouseUp(c.x, RowTop(1) + 5);
    EXPECT_EQ(Module1::currentAlbum, c.effect == Choose ? 1 : 0) << "x " << c.x;
    EXPECT_EQ(Module1::aAlbumSelected(1), c.effect == Toggle ? 1 : 0) << "x " << c.x;
  }
  // The same through the window: the list claims the press and acts on the release.
  Module1::currentAlbum = 0;
  Click(60, RowTop(2) + 3);
  EXPECT_EQ(Module1::currentAlbum, 2);
  Click(30, RowTop(1) + 3);
  EXPECT_EQ(Module1::aAlbumSelected(1), 1);
  EXPECT_EQ(Module1::currentAlbum, 2);
}

TEST_F(MainWindowAlbumListTest, ClickRowsByY) {
  MainWindow& w = Win();
  tables::Fill({4, 3, 2});
  List();
  struct Case {
    int scroll, y, album;  // album -1: nothing happens
  };
  const std::vector<Case> cases = {
      {0, 0, 0},   {0, 5, 0},  {0, 6, 0},   {0, 25, 0},  {0, 26, 1},  {0, 65, 2},
      // Below the last row, and above the margin's truncated row.
      {0, 66, -1}, {0, 300, -1}, {0, -13, 0}, {0, -14, -1},
      {-20, 6, 1}, {-20, 5, 0}, {-40, 6, 2}, {-40, 26, -1},
  };
  for (const Case& c : cases) {
    Module1::currentAlbum = 1;
    Module1::currentAlbumPosition = 5;
    w.scrollPosition2 = c.scroll;
    w.AlbumListCanvas_MouseUp(60, c.y);
    const std::string what = "scroll " + std::to_string(c.scroll) + " y " + std::to_string(c.y);
    if (c.album < 0) {
      EXPECT_EQ(Module1::currentAlbumPosition, 5) << what;
      EXPECT_EQ(Module1::currentAlbum, 1) << what;
    } else {
      EXPECT_EQ(Module1::currentAlbumPosition, -1) << what;
      EXPECT_EQ(Module1::currentAlbum, c.album) << what;
    }
  }
}

TEST_F(MainWindowAlbumListTest, ToggleCheckStates) {
  MainWindow& w = Win();
  // Album 1 has 3 photos in a table 4 positions wide; album 2 has none.
  tables::Fill({4, 3, 0});
  List();
  struct Case {
    int before;
    std::vector<bool> photos;
    int after;
    std::vector<bool> expected;  // the 4th position is beyond the album
  };
  const std::vector<Case> cases = {
      {0, {false, false, false, false}, 1, {true, true, true, false}},
      {1, {true, true, true, true}, 0, {false, false, false, true}},
      {2, {true, false, true, true}, 0, {false, false, false, true}},
      {5, {true, false, true, false}, 5, {true, false, true, false}},
      {-1, {false, true, false, true}, -1, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    Module1::aAlbumSelected(1) = c.before;
    for (int p = 0; p < 4; ++p) Module1::isSelected(1, p) = c.photos[static_cast<size_t>(p)];
    w.AlbumListCanvas_MouseUp(30, RowTop(1) + 5);
    EXPECT_EQ(Module1::aAlbumSelected(1), c.after) << c.before;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Module1::isSelected(1, p), c.expected[static_cast<size_t>(p)]) << c.before;
    EXPECT_EQ(Module1::currentAlbum, 0);
  }
  // An album without photos still turns checked, then unchecked.
  w.AlbumListCanvas_MouseUp(30, RowTop(2) + 5);
  EXPECT_EQ(Module1::aAlbumSelected(2), 1);
  w.AlbumListCanvas_MouseUp(30, RowTop(2) + 5);
  EXPECT_EQ(Module1::aAlbumSelected(2), 0);
}

TEST_F(MainWindowAlbumListTest, ChoosingResetsPagePositionAndScroll) {
  MainWindow& w = Win();
  tables::Fill({30, 30});
  List();
  auto preview = std::make_shared<fw::Picture>(10, 10);
  // Choosing another album, then the current one again, do the same resets.
  for (int pass = 0; pass < 2; ++pass) {
    w.ScrollBar1.SetMaximum(1000);
    w.ScrollBar1.SetValue(50);
    w.scrollPosition = -50;
    Module1::currentAlbumPosition = 4;
    Module1::currentPage = 3;
    Module1::currentPreview = 7;
    Module1::previewPic = preview;
    w.AlbumListCanvas_MouseUp(60, RowTop(1) + 5);
    EXPECT_EQ(w.ScrollBar1.Value(), 0) << pass;
    EXPECT_EQ(w.scrollPosition, 0) << pass;
    EXPECT_EQ(Module1::currentAlbum, 1) << pass;
    EXPECT_EQ(Module1::currentAlbumPosition, -1) << pass;
    EXPECT_EQ(Module1::currentPage, 1) << pass;
    // The preview is left alone.
    EXPECT_EQ(Module1::currentPreview, 7) << pass;
    EXPECT_EQ(Module1::previewPic, preview) << pass;
  }
}

TEST_F(MainWindowAlbumListTest, CountBeyondTheTableNeverThrows) {
  MainWindow& w = Win();
  struct Case {
    const char* what;
    std::vector<int> counts;  // empty: the table a cancelled load leaves
    int totalAlbums;
  };
  for (const Case& c : {Case{"count set before the table", {3, 2}, 50}, Case{"emptied table", {}, 20}}) {
    tables::Fill(c.counts);
    Module1::totalImages = 5;
    Module1::totalAlbums = c.totalAlbums;
    Module1::currentAlbum = 0;
    EXPECT_NO_THROW(List()) << c.what;
    // Every album counts for the height, held or not.
    EXPECT_EQ(w.lastListHeight, 20 * (c.totalAlbums + 1)) << c.what;
    EXPECT_TRUE(w.ScrollBar2.Visible()) << c.what;
    for (int x : {10, 30, 60}) {
      EXPECT_NO_THROW(w.AlbumListCanvas_MouseUp(x, RowTop(10) + 5)) << c.what;
      EXPECT_EQ(Module1::currentAlbum, 0) << c.what;
    }
  }
  // A count above the positions the table has: only those are checked.
  tables::Fill({3, 2});
  Module1::aAlbumInfo(1) = 100;
  EXPECT_NO_THROW(w.AlbumListCanvas_MouseUp(30, RowTop(1) + 5));
  EXPECT_EQ(Module1::aAlbumSelected(1), 1);
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(Module1::isSelected(1, p)) << p;
}

TEST_F(MainWindowAlbumListTest, ScrollBarShownWhenRowsDoNotFit) {
  MainWindow& w = Win();
  ASSERT_EQ(w.AlbumListCanvas.Height(), 303);
  struct Case {
    int albums;
    bool shown;
    int listWidth, maximum;
  };
  // 15 rows need 300 pixels, not more than 303; 16 need 320.
  for (const Case& c : {Case{15, false, 133, 0}, Case{16, true, 117, 37}, Case{15, false, 133, 0}}) {
    Albums(c.albums);
    w.scrollPosition2 = -40;
    List();
    const std::string what = std::to_string(c.albums) + " albums";
    EXPECT_EQ(w.lastListHeight, 20 * (c.albums + 1)) << what;
    EXPECT_EQ(w.ScrollBar2.Visible(), c.shown) << what;
    EXPECT_EQ(w.AlbumListCanvas.Width(), c.listWidth) << what;
    if (c.shown) {
      EXPECT_EQ(w.ScrollBar2.Maximum(), c.maximum) << what;
      EXPECT_EQ(w.ScrollBar2.Left(), 117) << what;
    } else {
      EXPECT_EQ(w.scrollPosition2, 0) << what;
    }
  }
  // While a load runs the last library's height still decides.
  Albums(16);
  List();
  Module1::BuildThreadRunning = true;
  Module1::totalAlbums = 2;
  List();
  EXPECT_TRUE(w.ScrollBar2.Visible());
}

TEST_F(MainWindowAlbumListTest, WheelScrollsByLines) {
  MainWindow& w = Win();
  const int wx = w.AlbumListCanvas.Left() + 50, wy = w.AlbumListCanvas.Top() + 50;
  EXPECT_FALSE(w.AlbumListCanvas_MouseWheel(0, 0, 0, 0));

  Albums(30);
  Module1::currentAlbum = 3;
  List();
  ASSERT_TRUE(w.ScrollBar2.Visible());
  EXPECT_EQ(w.ScrollBar2.Maximum(), 620 - 303);
  fw::testing::MouseWheel(w, wx, wy, 0, 3);
  EXPECT_EQ(w.ScrollBar2.Value(), 60);
  EXPECT_EQ(w.scrollPosition2, -60);
  // Album 3's band now stands at the top.
  auto pic = List();
  EXPECT_EQ(pic->RGBSurface().Pixel(60, RowTop(0)), kBandEdge);
  EXPECT_EQ(pic->RGBSurface().Pixel(60, RowTop(0) + 5), kBand);
  // Rows cut by the top and the bottom edge are drawn.
  Module1::currentAlbum = 2;  // band from y -14 to 3
  EXPECT_EQ(List()->RGBSurface().Pixel(2, 2), kBand);
  Module1::currentAlbum = 17;  // band from y 286, beyond the list's last line
  EXPECT_EQ(List()->RGBSurface().Pixel(2, 301), kBand);
  // Held within the bar's range.
  fw::testing::MouseWheel(w, wx, wy, 0, -10);
  EXPECT_EQ(w.scrollPosition2, 0);
  fw::testing::MouseWheel(w, wx, wy, 0, 100);
  EXPECT_EQ(w.scrollPosition2, -317);

  // Rows that fit never move.
  Albums(3);
  List();
  ASSERT_FALSE(w.ScrollBar2.Visible());
  fw::testing::MouseWheel(w, wx, wy, 0, 3);
  EXPECT_EQ(w.scrollPosition2, 0);
  Module1::currentAlbum = 0;
  EXPECT_EQ(List()->RGBSurface().Pixel(60, RowTop(0)), kBandEdge);
}

TEST_F(MainWindowAlbumListTest, HeaderPaint) {
  MainWindow& w = Win();
  // Dark text pixels of the header, left of its grip: first and last column.
  auto textSpan = [&](int& left, int& right) {
    auto pic = Header();
    const int W = w.AlbumListHeaderCanvas.Width();
    left = W, right = -1;
    for (int y = 2; y <= 15; ++y)
      for (int x = 0; x < W - 11; ++x)
        if (Dark(pic->RGBSurface().Pixel(x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return pic;
  };
  int left = 0, right = 0;
  auto pic = textSpan(left, right);
  const int W = w.AlbumListHeaderCanvas.Width();
  ASSERT_EQ(W, 133);
  const fw::RGBSurface& s = pic->RGBSurface();
  EXPECT_EQ(s.Pixel(5, 0), fw::RGB(65, 65, 65));
  EXPECT_EQ(s.Pixel(5, 1), fw::RGB(233, 233, 233));
  EXPECT_EQ(s.Pixel(5, 16), fw::RGB(102, 102, 102));
  EXPECT_LT(fw::Red(s.Pixel(5, 15)), fw::Red(s.Pixel(5, 3)));  // lighter at the top
  for (int y : {4, 9, 13}) {
    for (int dx : {11, 8, 5}) EXPECT_EQ(s.Pixel(W - dx, y), fw::RGB(85, 85, 85)) << dx << "," << y;
    for (int dx : {10, 7, 4}) EXPECT_EQ(s.Pixel(W - dx, y), fw::RGB(220, 220, 220)) << dx << "," << y;
  }
  EXPECT_NE(s.Pixel(W - 11, 3), fw::RGB(85, 85, 85));
  EXPECT_NE(s.Pixel(W - 11, 14), fw::RGB(85, 85, 85));
  // "Albums" centred.
  ASSERT_GE(right, left);
  EXPECT_NEAR(left, W - 1 - right, 3);

  // Wider than a narrow header: it starts at x 2.
  w.MoveWindowControls(50);
  w.HeaderText = "Albums of the whole photo library";
  textSpan(left, right);
  EXPECT_GE(left, 2);
  EXPECT_LE(left, 4);
  // Condensed into W - 14 from there.
  EXPECT_GT(right, 100 - 14 - 6);
}

TEST_F(MainWindowAlbumListTest, ResizeZonesAndCursor) {
  MainWindow& w = Win();
  struct Case {
    int control;  // 0 list, 1 scroll bar, 2 header
    int x, y;
    bool armed;
  };
  auto run = [&](const std::vector<Case>& cases, const char* what) {
    for (const Case& c : cases) {
      w.okToSizeListCanvas = !c.armed;
      SetCursor(c.armed ? Cursor::Arrow : Cursor::SplitterEastWest);
      if (c.control == 0) w.AlbumListCanvas_MouseMove(c.x, c.y);
      if (c.control == 1) w.ScrollBar2_MouseMove(c.x, c.y);
      if (c.control == 2) w.AlbumListHeaderCanvas_MouseMove(c.x, c.y);
      const std::string at = std::string(what) + " control " + std::to_string(c.control) + " at " +
                             std::to_string(c.x) + "," + std::to_string(c.y);
      EXPECT_EQ(w.okToSizeListCanvas, c.armed) << at;
      EXPECT_EQ(AppCursor(), c.armed ? Cursor::SplitterEastWest : Cursor::Arrow) << at;
      if (c.control == 1) {
        EXPECT_EQ(w.ScrollBar2_MouseDown(c.x, c.y), c.armed) << at;
      }
      if (c.control == 2) {
        EXPECT_EQ(w.AlbumListHeaderCanvas_MouseDown(c.x, c.y), c.armed) << at;
      }
      EXPECT_TRUE(w.AlbumListCanvas_MouseDown(c.x, c.y)) << at;
    }
  };
  // The header's last nine columns, whatever the scroll bar.
  const std::vector<Case> header = {{2, 123, 8, false}, {2, 124, 8, true},  {2, 132, 8, true},
                                    {2, 133, 8, false}, {2, 128, 0, false}, {2, 128, 17, false}};
  Albums(15);
  List();
  ASSERT_FALSE(w.ScrollBar2.Visible());
  run(header, "hidden");
  run({{0, 130, 100, false}, {0, 131, 100, true}, {0, 132, 100, true}, {0, 133, 100, false}, {0, 131, 0, false},
       {1, 14, 100, false}},
      "hidden");
  Albums(16);
  List();
  ASSERT_TRUE(w.ScrollBar2.Visible());
  run(header, "shown");
  run({{0, 115, 100, false}, {0, 116, 100, false}, {1, 13, 100, false}, {1, 14, 100, true}, {1, 15, 100, true},
       {1, 16, 100, false}, {1, 14, 0, false}},
      "shown");

  // Leaving any of the three disarms and gives the arrow back.
  for (int control = 0; control < 3; ++control) {
    w.okToSizeListCanvas = true;
    SetCursor(Cursor::SplitterEastWest);
    if (control == 0) w.AlbumListCanvas_MouseExit();
    if (control == 1) w.ScrollBar2_MouseExit();
    if (control == 2) w.AlbumListHeaderCanvas_MouseExit();
    EXPECT_FALSE(w.okToSizeListCanvas) << control;
    EXPECT_EQ(AppCursor(), Cursor::Arrow) << control;
  }
}

TEST_F(MainWindowAlbumListTest, DraggingTheEdgeSetsTheListWidth) {
  MainWindow& w = Win();
  const int hy = w.AlbumListHeaderCanvas.Top() + 8, ly = w.AlbumListCanvas.Top() + 100;
  Albums(3);
  List();
  // From the header's grip: clamped to 100 and 400.
  EXPECT_TRUE(Drag(128, hy, 50, hy));
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 100);
  EXPECT_EQ(w.AlbumListCanvas.Width(), 100);
  EXPECT_EQ(w.AlbumCanvas.Left(), 100);
  EXPECT_TRUE(Drag(96, hy, 500, hy));
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 400);
  // From the list's own edge while the rows fit.
  EXPECT_TRUE(Drag(399, ly, 200, ly));
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 200);
  // A press away from the edge moves nothing.
  EXPECT_FALSE(Drag(60, ly, 300, ly));
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 200);

  // From the scroll bar's edge while it is shown; the press does not scroll it.
  w.MoveWindowControls(133);
  Albums(16);
  List();
  ASSERT_TRUE(w.ScrollBar2.Visible());
  ASSERT_EQ(w.ScrollBar2.Left(), 117);
  EXPECT_TRUE(Drag(132, ly + 150, 300, ly + 150));
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 300);
  EXPECT_EQ(w.AlbumListCanvas.Width(), 284);
  EXPECT_EQ(w.ScrollBar2.Left(), 284);
  EXPECT_EQ(w.ScrollBar2.Value(), 0);
}

}  // namespace

// Mouse and wheel events reaching a canvas through the window system, and
// repaints asked for at awkward moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/widgets/Canvas.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

namespace {

using fw::testing::MouseDown;
using fw::testing::MouseMove;
using fw::testing::MouseUp;
using fw::testing::MouseWheel;

// A canvas at (50, 40) that logs its events in its own coordinates.
class CanvasEvents : public ::testing::Test {
 protected:
  CanvasEvents() : canvas(win, 50, 40, 100, 60) {
    win.SetWidth(300);
    win.SetHeight(200);
    canvas.MouseDown = [this](int x, int y) {
      Log("down", x, y);
      return claim;
    };
    canvas.MouseDrag = [this](int x, int y) { Log("drag", x, y); };
    canvas.MouseUp = [this](int x, int y) { Log("up", x, y); };
    canvas.MouseMove = [this](int x, int y) { Log("move", x, y); };
    canvas.MouseEnter = [this] { log.push_back("enter"); };
    canvas.MouseExit = [this] { log.push_back("exit"); };
    win.Open();
    fw::Thread::Sleep(1);
    MouseMove(win, 5, 5);  // start outside
    log.clear();
  }
  ~CanvasEvents() override { win.Close(); }
  void Log(const char* what, int x, int y) { log.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y)); }

  fw::Window win;
  fw::Canvas canvas;
  bool claim = true;
  std::vector<std::string> log;
};

TEST_F(CanvasEvents, ClaimedPressGetsEveryDragAndOneUpEvenOutside) {
  MouseMove(win, 60, 50);
  MouseDown(win, 60, 50);
  MouseMove(win, 70, 55);
  MouseMove(win, 250, 150);  // far outside the canvas
  MouseMove(win, -10, 45);
  MouseUp(win, 260, 10);
  MouseMove(win, 280, 190);  // after the release: nothing for the canvas
  std::vector<std::string> want{"enter",        "move 10,10",  "down 10,10", "drag 20,15",
                                "drag 200,110", "drag -60,5",  "up 210,-30"};
  // Leaving the canvas after the release is reported once.
  ASSERT_GE(log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(want.size())), want);
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit"), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("up", 0) == 0; }), 1);
}

TEST_F(CanvasEvents, UnclaimedPressGetsNoDragNoUpAndNoMoveWhileHeld) {
  claim = false;
  MouseMove(win, 60, 50);
  MouseDown(win, 60, 50);
  MouseMove(win, 70, 55);
  MouseMove(win, 80, 60);
  MouseUp(win, 80, 60);
  MouseMove(win, 81, 61);  // button up again: moves are back
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "move 10,10", "down 10,10", "move 31,21"}));
}

TEST_F(CanvasEvents, EnterAndExitFollowThePointer) {
  MouseMove(win, 60, 50);
  MouseMove(win, 61, 50);
  MouseMove(win, 200, 150);
  MouseMove(win, 149, 99);  // the last pixel inside
  MouseMove(win, 150, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "move 10,10", "move 11,10", "exit", "enter", "move 99,59", "exit"}));
}

TEST_F(CanvasEvents, WheelInLinesPositiveDownAndUnhandledGoesOn) {
  std::vector<std::vector<int>> wheels;
  bool handled = true;
  canvas.MouseWheel = [&](int x, int y, int dx, int dy) {
    wheels.push_back({x, y, dx, dy});
    return handled;
  };
  // A wheel the canvas leaves goes on to the control it sits in.
  fw::Canvas under(win, 0, 0, 300, 200);
  int passedOn = 0;
  under.MouseWheel = [&](int, int, int, int) {
    ++passedOn;
    return true;
  };
  fw::Canvas top(win, 50, 40, 100, 60);
  ASSERT_TRUE(top.SetParentControl(&under));
  top.MouseWheel = canvas.MouseWheel;

  MouseWheel(win, 60, 50, 0, 3);
  MouseWheel(win, 60, 50, 0, -1);
  MouseWheel(win, 60, 50, 2, 0);
  ASSERT_EQ(wheels.size(), 3u);
  EXPECT_EQ(wheels[0], (std::vector<int>{10, 10, 0, 3}));
  EXPECT_EQ(wheels[1], (std::vector<int>{10, 10, 0, -1}));
  EXPECT_EQ(wheels[2], (std::vector<int>{10, 10, 2, 0}));
  EXPECT_EQ(passedOn, 0);
  handled = false;
  MouseWheel(win, 60, 50, 0, 1);
  EXPECT_EQ(passedOn, 1);
}

TEST_F(CanvasEvents, RefreshIsHarmlessHiddenAndInsidePaint) {
  int paints = 0;
  bool refreshInside = false;
  canvas.Paint = [&](fw::Graphics&) {
    ++paints;
    if (refreshInside) {
      canvas.Refresh();
      canvas.Refresh(true);
    }
  };
  int before = paints;
  canvas.Refresh();
  EXPECT_EQ(paints, before + 1);  // at once
  refreshInside = true;
  canvas.Refresh();
  EXPECT_EQ(paints, before + 2);  // no recursion
  refreshInside = false;
  fw::Thread::Sleep(2);
  EXPECT_GE(paints, before + 3);  // the refresh asked for inside came later
  canvas.SetVisible(false);
  int hidden = paints;
  canvas.Refresh();
  canvas.Refresh(true);
  EXPECT_EQ(paints, hidden);
}

// What stays on screen. The window is composited: a repaint, erased or not,
// never leaves the last paint under the new one; what the canvas does not
// paint shows the window's own painting. An opaque canvas is drawn over
// nothing, so its last paint stays where it does not paint again.
class GreenWindow : public fw::Window {
 protected:
  void Event_Paint(fw::Graphics& g) override {
    g.ForeColor = fw::RGB(0, 200, 0);
    g.FillRect(0, 0, Width(), Height());
  }
};

TEST(CanvasScreen, RepaintShowsWhatLiesUnderWhereThePaintLeavesPixelsAlone) {
  GreenWindow win;
  win.SetWidth(300);
  win.SetHeight(200);
  fw::Canvas canvas(win, 50, 40, 100, 60);
  canvas.EraseBackground = false;
  bool full = true;
  canvas.Paint = [&](fw::Graphics& g) {
    g.ForeColor = fw::RGB(255, 0, 0);
    if (full) g.FillRect(0, 0, 100, 60);
    else g.FillRect(0, 0, 5, 5);
  };
  win.Open();
  fw::Thread::Sleep(1);
  auto pixelAt = [&](int x, int y) {
    auto shot = fw::testing::ScreenShot(win);
    return shot ? shot->RGBSurface().Pixel(x, y) : fw::RGB(1, 2, 3);
  };
  const fw::Color green = fw::RGB(0, 200, 0), red = fw::RGB(255, 0, 0);
  canvas.Refresh();
  ASSERT_EQ(pixelAt(50 + 90, 40 + 50), red);
  full = false;
  canvas.Refresh();  // without erasing: the window shows where nothing is painted
  EXPECT_EQ(pixelAt(50 + 90, 40 + 50), green);
  EXPECT_EQ(pixelAt(50 + 2, 40 + 2), red);
  canvas.Refresh(true);  // erased: the same window shows
  EXPECT_EQ(pixelAt(50 + 90, 40 + 50), green);
  EXPECT_EQ(pixelAt(50 + 2, 40 + 2), red);
  full = true;
  canvas.Refresh();
  full = false;
  win.Refresh();
  fw::Thread::Sleep(1);
  EXPECT_EQ(pixelAt(50 + 90, 40 + 50), green);
  EXPECT_EQ(pixelAt(50 + 2, 40 + 2), red);

  // Opaque: nothing is drawn under it, so what it does not paint again
  // stays, unless it erases (with the window's colour).
  canvas.SetOpaque(true);
  full = true;
  canvas.Refresh();
  full = false;
  canvas.Refresh();
  EXPECT_EQ(pixelAt(50 + 90, 40 + 50), red);
  canvas.Refresh(true);
  const fw::Color erased = pixelAt(50 + 90, 40 + 50);
  EXPECT_NE(erased, red);
  EXPECT_NE(erased, green);
  win.Close();
}

// Geometry and visibility set from inside a paint take effect right after it.
TEST_F(CanvasEvents, ChangesInsidePaintApplyAfterIt) {
  fw::Canvas other(win, 10, 150, 30, 30);
  bool changeInside = true;
  canvas.Paint = [&](fw::Graphics&) {
    if (!changeInside) return;
    changeInside = false;
    canvas.SetWidth(80);
    other.SetLeft(120);
    other.SetVisible(false);
    // The stored values change at once.
    EXPECT_EQ(canvas.Width(), 80);
    EXPECT_EQ(other.Left(), 120);
  };
  canvas.Refresh();
  EXPECT_FALSE(changeInside);
  // Applied: the canvas no longer reaches x 140 (window), and other is hidden.
  log.clear();
  MouseMove(win, 140, 50);
  EXPECT_TRUE(log.empty());
  MouseMove(win, 125, 50);
  EXPECT_FALSE(log.empty());
  int otherWheels = 0;
  other.MouseWheel = [&](int, int, int, int) { return ++otherWheels > 0; };
  MouseWheel(win, 125, 160, 0, 1);
  EXPECT_EQ(otherWheels, 0);
  other.SetVisible(true);
  MouseWheel(win, 125, 160, 0, 1);
  EXPECT_EQ(otherWheels, 1);
}

}  // namespace

// The slider's range and its reports (from code and from a drag), and the
// group box as the parent of the controls inside it.
#include <gtest/gtest.h>

#include <vector>

#include "framework/widgets/CheckBox.h"
#include "framework/widgets/GroupBox.h"
#include "framework/widgets/Slider.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

namespace {

TEST(Slider, RangeClampsAndEveryChangeIsReported) {
  fw::Window win;
  fw::Slider s(win, 10, 10, 255, 16);
  std::vector<int> seen;
  s.ValueChanged = [&] { seen.push_back(s.Value()); };

  s.SetMinimum(10);  // moves the value 0 -> 10
  s.SetMaximum(100);
  s.SetValue(10);    // no change, no report
  s.SetValue(80);
  s.SetValue(500);   // clamped
  s.SetValue(-4);
  s.SetMaximum(50);  // no move: the value is at 10
  s.SetValue(80);    // clamped to the new maximum
  s.SetMinimum(60);  // raises the maximum and moves the value
  EXPECT_EQ(seen, (std::vector<int>{10, 80, 100, 10, 50, 60}));
  EXPECT_EQ(s.Minimum(), 60);
  EXPECT_EQ(s.Maximum(), 60);
  EXPECT_EQ(s.Value(), 60);
  s.SetMaximum(0);  // never below the minimum
  EXPECT_EQ(s.Maximum(), 60);
}

TEST(Slider, DragReportsWhileMovingOnlyWhenLive) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "not live");
    fw::Window win;
    win.SetWidth(320);
    win.SetHeight(80);
    fw::Slider s(win, 20, 30, 255, 16);
    s.SetMinimum(10);
    s.SetMaximum(100);
    s.SetValue(10);
    s.SetLiveScroll(live);
    std::vector<int> seen;
    s.ValueChanged = [&] { seen.push_back(s.Value()); };
    win.Show();
    fw::Thread::Sleep(0);

    int x = 0, y = 0;
    ASSERT_TRUE(fw::testing::HandleCenter(s, x, y));
    fw::testing::MouseDown(win, x, y);
    fw::testing::MouseMove(win, x + 100, y);
    fw::testing::MouseMove(win, 319, y);  // past the right end
    const int midDrag = s.Value();
    const size_t reportsMidDrag = seen.size();
    fw::testing::MouseUp(win, 319, y);
    if (live) {
      EXPECT_EQ(midDrag, 100);
      EXPECT_EQ(reportsMidDrag, 2u);
    } else {
      EXPECT_EQ(midDrag, 10);
      EXPECT_EQ(reportsMidDrag, 0u);
      EXPECT_EQ(seen.size(), 1u);
    }
    EXPECT_EQ(s.Value(), 100);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    win.Close();
    fw::Thread::Sleep(0);
  }
}

TEST(GroupBox, ChildrenMoveAndHideWithTheBox) {
  fw::Window win;
  win.SetWidth(373);
  win.SetHeight(540);
  fw::GroupBox box(win, 20, 428, 333, 52, "Finding iPods");
  fw::CheckBox inside(win, 27, 450, 171, 20, "Use Old iPod Searching");
  box.LockTop = false;
  box.LockBottom = true;
  ASSERT_TRUE(inside.SetParentControl(&box));
  EXPECT_FALSE(box.SetParentControl(&inside));  // no loops
  EXPECT_EQ(box.Caption(), "Finding iPods");
  win.Show();
  fw::Thread::Sleep(0);

  // The window loses its lower part: the bottom-locked box keeps its
  // distance to the bottom edge and takes its child along.
  win.SetHeight(414);
  EXPECT_EQ(box.Top(), 302);
  EXPECT_EQ(inside.Top(), 324);
  EXPECT_EQ(inside.Left(), 27);

  box.SetVisible(false);
  EXPECT_TRUE(inside.Visible());
  EXPECT_FALSE(inside.VisibleOnScreen());
  box.SetVisible(true);
  EXPECT_TRUE(inside.VisibleOnScreen());

  box.SetCaption("Other");
  EXPECT_EQ(box.Caption(), "Other");
  win.Close();
  fw::Thread::Sleep(0);
}

}  // namespace

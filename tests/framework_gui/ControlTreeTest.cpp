// Controls inside controls, and what each control offers the pointer and the
// keyboard: cursors, tool tips, focus and tab order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Application.h"
#include "framework/widgets/Canvas.h"
#include "framework/widgets/CheckBox.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/ScrollBar.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

namespace {

using fw::testing::MouseDown;
using fw::testing::MouseUp;

// A strip at (133, 89) holding a button at (138, 98), as window coordinates.
class ControlTree : public ::testing::Test {
 protected:
  // Both canvases are placed in window coordinates, and making the strip the button's parent does
  // not change them. The mouse handlers are set before the window opens, so they are ready for the
  // first click.
  ControlTree() : strip(win, 133, 89, 101, 34), button(win, 138, 98, 16, 16) {
    win.SetWidth(400);
    win.SetHeight(300);
    EXPECT_TRUE(button.SetParentControl(&strip));
    strip.MouseDown = [this](int x, int y) { return Hit("strip", x, y); };
    button.MouseDown = [this](int x, int y) { return Hit("button", x, y); };
    win.Open();
    fw::Thread::Sleep(1);
  }
  ~ControlTree() override { win.Close(); }
  // Logs who was pressed and where, in that control's own coordinates.
  bool Hit(const char* who, int x, int y) {
    hits.push_back(std::string(who) + " " + std::to_string(x) + "," + std::to_string(y));
    return false;
  }
  // Who takes a click at window point (x, y).
  std::string ClickAt(int x, int y) {
    // Old hits are dropped first, so the answer belongs to this click. If several controls had
    // logged the press, the first to do so would be returned.
    hits.clear();
    MouseDown(win, x, y);
    MouseUp(win, x, y);
    return hits.empty() ? "nothing" : hits.front();
  }

  // Declared before the canvases because their constructors take it; members are destroyed in
  // reverse order, so the canvases go before the window.
  fw::Window win;
  fw::Canvas strip, button;
  std::vector<std::string> hits;
};

// Point (140, 100) less the button's corner (138, 98) is "2,2". One pixel left of the button the
// strip takes the click: 137 - 133 is 4 and 100 - 89 is 11.
TEST_F(ControlTree, ChildKeepsWindowCoordinatesAndSitsInsideItsParent) {
  EXPECT_EQ(button.ParentControl(), &strip);
  EXPECT_EQ(button.Left(), 138);
  EXPECT_EQ(button.Top(), 98);
  EXPECT_EQ(ClickAt(140, 100), "button 2,2");
  EXPECT_EQ(ClickAt(137, 100), "strip 4,11");
}

TEST_F(ControlTree, ChildMovesWithItsParent) {
  // The strip moves by 67 across and 11 down, and the button goes with it: 138 + 67 is 205 and 98
  // + 11 is 109. Its place inside the strip stays the same.
  strip.SetLeft(200);
  strip.SetTop(100);
  EXPECT_EQ(button.Left(), 205);
  EXPECT_EQ(button.Top(), 109);
  EXPECT_EQ(ClickAt(207, 111), "button 2,2");
  // Moving the child alone keeps it in the parent.
  button.SetLeft(280);
  // The strip now spans x 200 to 300, so the button at 280 is still within it. The spot the button
  // left, (207, 111), belongs to the strip again.
  EXPECT_EQ(ClickAt(282, 111), "button 2,2");
  EXPECT_EQ(ClickAt(207, 111), "strip 7,11");
}

// Visible() is the control's own flag, while VisibleOnScreen() also depends on the parent. Hiding
// the strip therefore leaves the button's flag set, and showing the strip brings the button back
// without another call.
TEST_F(ControlTree, ChildIsHiddenWithItsParentAndKeepsItsOwnFlag) {
  strip.SetVisible(false);
  EXPECT_TRUE(button.Visible());
  EXPECT_FALSE(button.VisibleOnScreen());
  EXPECT_EQ(ClickAt(140, 100), "nothing");
  strip.SetVisible(true);
  EXPECT_TRUE(button.VisibleOnScreen());
  EXPECT_EQ(ClickAt(140, 100), "button 2,2");
  button.SetVisible(false);
  EXPECT_EQ(ClickAt(140, 100), "strip 7,11");
}

TEST_F(ControlTree, WindowResizeMovesChildrenThroughTheirParentOnly) {
  strip.LockLeft = false;
  strip.LockRight = true;
  button.LockLeft = false;
  button.LockRight = true;  // ignored while it has a parent
  // The window grows by 50, so the strip goes from 133 to 183 and carries the button from 138 to
  // 188. If the button also followed its own LockRight it would move twice, to 238.
  win.SetWidth(450);
  EXPECT_EQ(strip.Left(), 183);
  EXPECT_EQ(button.Left(), 188);
  EXPECT_EQ(ClickAt(190, 100), "button 2,2");
}

// A refused call returns false and leaves the parent as it was. The check must look up the whole
// chain: inner is not a direct child of the strip but a grandchild, through the button.
TEST_F(ControlTree, ParentsThatWouldLoopOrCrossWindowsAreRefused) {
  fw::Canvas inner(win, 140, 100, 4, 4);
  ASSERT_TRUE(inner.SetParentControl(&button));
  EXPECT_FALSE(strip.SetParentControl(&inner));  // strip > button > inner > strip
  EXPECT_FALSE(strip.SetParentControl(&strip));
  fw::Window other;
  fw::Canvas elsewhere(other, 0, 0, 10, 10);
  EXPECT_FALSE(elsewhere.SetParentControl(&strip));
  EXPECT_EQ(strip.ParentControl(), nullptr);
  EXPECT_EQ(elsewhere.ParentControl(), nullptr);
  // Back to the window: still at its window coordinates.
  EXPECT_TRUE(button.SetParentControl(nullptr));
  // Once it is back on the window the button no longer follows the strip, so this move leaves it
  // at 138.
  strip.SetLeft(0);
  EXPECT_EQ(button.Left(), 138);
  EXPECT_EQ(ClickAt(150, 110), "button 12,12");
}

TEST_F(ControlTree, ChildOutlivesItsParent) {
  // Made with new so that it can be destroyed while its child, a local, lives on.
  auto* parent = new fw::Canvas(win, 10, 200, 50, 50);
  fw::Canvas child(win, 20, 210, 10, 10);
  child.SetParentControl(parent);
  child.MouseDown = [this](int x, int y) { return Hit("child", x, y); };
  delete parent;
  // The child's link is cleared and not left pointing at the deleted canvas. The child stays at
  // its window position and still takes clicks: (21, 211) less (20, 210) is "1,1".
  EXPECT_EQ(child.ParentControl(), nullptr);
  EXPECT_EQ(ClickAt(21, 211), "child 1,1");
}


// Runs its test once for each cursor kind listed in the instantiation below.
class ControlCursor : public ::testing::TestWithParam<fw::MouseCursorKind> {};

TEST_P(ControlCursor, EachControlShowsItsOwnPointer) {
  fw::Window win;
  // The second canvas is never given a cursor; it must keep the arrow, which shows that the
  // setting does not spread to a neighbour in the same window.
  fw::Canvas c(win, 0, 0, 10, 10), plain(win, 20, 0, 10, 10);
  c.SetMouseCursor(GetParam());
  EXPECT_EQ(c.MouseCursor(), GetParam());
  EXPECT_EQ(fw::testing::NativeCursor(c), GetParam());
  EXPECT_EQ(fw::testing::NativeCursor(plain), fw::MouseCursorKind::Arrow);
  c.SetMouseCursor(fw::MouseCursorKind::Arrow);
  EXPECT_EQ(fw::testing::NativeCursor(c), fw::MouseCursorKind::Arrow);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControlCursor,
                         ::testing::Values(fw::MouseCursorKind::HandOpen, fw::MouseCursorKind::HandClosed,
                                           fw::MouseCursorKind::SplitterEastWest, fw::MouseCursorKind::Finger));

TEST(ControlHelpTag, ShownAsToolTipAndClearedWhenEmpty) {
  fw::Window win;
  fw::Canvas c(win, 0, 0, 10, 10);
  c.SetHelpTag("Eject/Unmount the current iPod");
  EXPECT_EQ(fw::testing::NativeToolTip(c), "Eject/Unmount the current iPod");
  c.SetHelpTag("");
  EXPECT_EQ(fw::testing::NativeToolTip(c), "");
}

// Two scroll bars, a popup and a check box in the main window's tab order,
// with canvases that never take focus in between.
TEST(ControlFocus, TabFollowsTheWindowsOrderAndSkipsCanvases) {
  fw::Window win;
  win.SetWidth(400);
  win.SetHeight(300);
  // Made in another order than the tab order.
  fw::ScrollBar bar2(win, 10, 89, 16, 100);
  fw::CheckBox check(win, 250, 230, 152, 20, "Scale Preview to Fit", true);
  fw::ScrollBar bar1(win, 234, 89, 16, 100);
  fw::Canvas canvas(win, 0, 0, 50, 50);
  fw::PopupMenu popup(win, 250, 200, 143, 20);
  EXPECT_FALSE(canvas.TakesFocus());
  EXPECT_TRUE(popup.TakesFocus());
  // Tab follows this list and not the order of creation, which was bar2, check, bar1, canvas,
  // popup.
  win.SetTabOrder({&bar1, &popup, &check, &bar2});
  win.Open();
  fw::testing::Activate(win);
  bar1.SetFocus();
  ASSERT_TRUE(bar1.HasFocus());
  std::vector<fw::Control*> seen;
  // Starting from bar1, four Tabs visit popup, check and bar2 and wrap round to bar1. All five
  // controls are looked at after every key, so two holding the focus at once, or the canvas taking
  // it, would add an entry and fail the comparison.
  for (int i = 0; i < 4; ++i) {
    fw::testing::KeyDown(win, "\t");
    for (fw::Control* c : std::vector<fw::Control*>{&bar1, &popup, &check, &bar2, &canvas})
      if (c->HasFocus()) seen.push_back(c);
  }
  EXPECT_EQ(seen, (std::vector<fw::Control*>{&popup, &check, &bar2, &bar1}));
  canvas.SetFocus();  // takes none
  EXPECT_FALSE(canvas.HasFocus());
  win.Close();
}

}  // namespace

/*
 * Drives the controls from code, through their setters and Push(), and checks the state they keep,
 * the limits they apply and how often they raise their events. Drawing is checked through Grab(),
 * which renders a control into a picture whose pixels are then counted or compared. Neither needs
 * a window on screen, so the shared fixture never opens its own; the Refresh test does, because
 * there the point is what happens while the canvas is shown.
 */
#include <gtest/gtest.h>

#include "framework/widgets/Canvas.h"
#include "framework/widgets/CheckBox.h"
#include "framework/paint/Graphics.h"
#include "framework/widgets/Label.h"
#include "framework/paint/Picture.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/ProgressBar.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/ScrollBar.h"
#include "framework/widgets/TextArea.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "PixelHelpers.h"

namespace {

using fw::RGB;

// Supplies a closed 300 by 200 window. It outlives the controls, which are locals of the tests.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() {
    win.SetWidth(300);
    win.SetHeight(200);
  }
  fw::Window win;
};

// The constructor gets four different small numbers and each is then replaced by another value, so
// a getter that returned the wrong side or the original value would be noticed.
TEST_F(ControlsTest, BaseKeepsGeometryStateAndHelpTag) {
  fw::Label l(win, 1, 2, 3, 4, "Idle");
  l.SetLeft(78);
  l.SetTop(19);
  l.SetWidth(350);
  l.SetHeight(20);
  l.SetVisible(false);
  l.SetEnabled(false);
  l.SetHelpTag("Shows the stage");
  EXPECT_EQ(l.Left(), 78);
  EXPECT_EQ(l.Top(), 19);
  EXPECT_EQ(l.Width(), 350);
  EXPECT_EQ(l.Height(), 20);
  EXPECT_FALSE(l.Visible());
  EXPECT_FALSE(l.Enabled());
  EXPECT_EQ(l.HelpTag(), "Shows the stage");
  EXPECT_EQ(&l.Parent(), &win);
  EXPECT_EQ(l.Text(), "Idle");
  l.SetText("Locating iPod...");
  EXPECT_EQ(l.Text(), "Locating iPod...");
}

// The longest run of dark pixels in one row.
int LongestDarkRun(const fw::Picture& p) {
  int best = 0;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0, run = 0; x < p.Width(); ++x) {
      // A light pixel sets the run back to 0, and run starts afresh for every row, so a stroke
      // cannot continue from one row into the next. Dark, dark, light, dark counts 1, 2, 0, 1 and
      // gives 2.
      run = pixeltest::Dark(p.RGBSurface().Pixel(x, y)) ? run + 1 : 0;
      best = std::max(best, run);
    }
  return best;
}

TEST_F(ControlsTest, LabelsDrawUnderlinedAndItalicText) {
  fw::Label plain(win, 10, 10, 200, 24, "Kestrova Photo 1.0");
  fw::Label underlined(win, 10, 40, 200, 24, "Kestrova Photo 1.0");
  fw::Label italic(win, 10, 70, 200, 24, "Kestrova Photo 1.0");
  // All three labels share text, size and text size, so their grabs can be compared pixel by pixel
  // at the same coordinates.
  for (fw::Label* l : {&plain, &underlined, &italic}) l->SetTextSize(14);
  underlined.SetUnderline(true);
  italic.SetItalic(true);
  auto p = plain.Grab(), u = underlined.Grab(), i = italic.Grab();
  const pixeltest::Box text = pixeltest::Bounds(*p, pixeltest::Dark);
  // The limits below are fractions of the text's width, and an empty box would make them
  // meaningless, so the test stops here if nothing was drawn.
  ASSERT_FALSE(text.Empty());
  // A line under the whole text, where the plain text has no long stroke.
  EXPECT_GE(LongestDarkRun(*u), (text.right - text.left) * 9 / 10);
  EXPECT_LT(LongestDarkRun(*p), (text.right - text.left) / 3);
  // Slanted: the same letters, drawn otherwise.
  int differing = 0;
  for (int y = 0; y < p->Height(); ++y)
    for (int x = 0; x < p->Width(); ++x)
      differing += pixeltest::Dark(p->RGBSurface().Pixel(x, y)) != pixeltest::Dark(i->RGBSurface().Pixel(x, y));
  EXPECT_GT(differing, 50);
  EXPECT_LT(LongestDarkRun(*i), (text.right - text.left) / 3);
}

TEST_F(ControlsTest, PushButtonActsOnlyWhenEnabled) {
  // The button lies to the right of the 300-wide window and still acts: Push() depends on the
  // enabled state, not on the button being in view.
  fw::PushButton b(win, 409, 76, 69, 20, "Cancel");
  int pushed = 0;
  b.Action = [&] { ++pushed; };
  b.Push();
  b.SetEnabled(false);
  b.Push();
  EXPECT_EQ(pushed, 1);
  EXPECT_EQ(b.Caption(), "Cancel");
  EXPECT_FALSE(b.Default);
  EXPECT_FALSE(b.Cancel);
}

// Setting the value from code raises Action as a click does, but just for a real change: true to
// true gives none, true to false gives one, false to false none.
TEST_F(ControlsTest, CheckBoxFiresActionOnlyWhenTheValueChanges) {
  fw::CheckBox c(win, 0, 0, 100, 20, "Scale to fit", true);
  int fired = 0;
  c.Action = [&] { ++fired; };
  c.SetValue(true);
  EXPECT_EQ(fired, 0);
  c.SetValue(false);
  c.SetValue(false);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(c.Value());
}

TEST_F(ControlsTest, ScrollBarClampsAndReportsChanges) {
  fw::ScrollBar s(win, 0, 0, 16, 150);
  int changes = 0;
  s.ValueChanged = [&] { ++changes; };
  s.SetMaximum(10);
  s.SetValue(7);
  s.SetValue(25);
  EXPECT_EQ(s.Value(), 10);
  s.SetValue(-3);
  EXPECT_EQ(s.Value(), 0);
  // The value went to 7, then 25 was cut to 10, then -3 was raised to 0: three changes. A value
  // that is clamped is reported like any other, as long as it differs from the one before.
  EXPECT_EQ(changes, 3);
  s.SetValue(8);
  s.SetMaximum(5);  // the value follows a smaller maximum
  EXPECT_EQ(s.Value(), 5);
  s.SetMinimum(2);
  s.SetValue(0);
  EXPECT_EQ(s.Value(), 2);
  s.SetLineStep(3);
  // The steps are kept as given and are not fitted to the range, which is 2 to 5 by now.
  s.SetPageStep(9);
  EXPECT_EQ(s.LineStep(), 3);
  EXPECT_EQ(s.PageStep(), 9);
}

TEST_F(ControlsTest, PopupMenuIndexAndRows) {
  fw::PopupMenu p(win, 0, 0, 120, 20);
  int changes = 0;
  p.Change = [&] { ++changes; };
  EXPECT_EQ(p.ListIndex(), -1);
  EXPECT_EQ(p.Text(), "");
  p.AddRow("Full Resolution");
  p.AddRow("iPod Screen");
  EXPECT_EQ(p.ListIndex(), -1);  // adding rows selects nothing
  p.SetListIndex(1);
  EXPECT_EQ(p.Text(), "iPod Screen");
  p.SetListIndex(1);
  EXPECT_EQ(changes, 1);
  // With two rows the valid indexes are 0 and 1, so 2 clears the selection instead of being pulled
  // back to the last row.
  p.SetListIndex(2);
  EXPECT_EQ(p.ListIndex(), -1);
  EXPECT_EQ(p.List(5), "");
  EXPECT_EQ(p.List(-1), "");
  p.SetListIndex(0);
  p.DeleteAllRows();
  EXPECT_EQ(p.ListCount(), 0);
  EXPECT_EQ(p.ListIndex(), -1);
  // The four changes are: to row 1, to none through the bad index, to row 0, and to none when the
  // rows are deleted. Choosing row 1 a second time raised nothing.
  EXPECT_EQ(changes, 4);
}

TEST_F(ControlsTest, ProgressBarAndTextAreaKeepTheirValues) {
  fw::ProgressBar bar(win, 76, 46, 353, 18);
  EXPECT_EQ(bar.Maximum(), 100);
  bar.SetMaximum(0);  // busy
  // Unlike a scroll bar's, this value is not clamped: 3 is kept although the maximum is 0.
  bar.SetValue(3);
  EXPECT_EQ(bar.Maximum(), 0);
  EXPECT_EQ(bar.Value(), 3);
  fw::TextArea t(win, 0, 0, 200, 100);
  t.ReadOnly = true;
  t.SetText("Waiting for MobileDevice... ");
  t.SetText(t.Text() + "Problem registering main callback. ");
  EXPECT_EQ(t.Text(), "Waiting for MobileDevice... Problem registering main callback. ");
}

TEST_F(ControlsTest, CanvasGrabPaintsBackdropThenPaint) {
  fw::Canvas c(win, 5, 5, 20, 10);
  c.Backdrop = pixeltest::Filled(20, 10, RGB(0, 0, 255));
  // Filled in by the handler and checked after Grab(), to show that Paint sees a drawing area of
  // the canvas's own size.
  int w = 0, h = 0;
  c.Paint = [&](fw::Graphics& g) {
    w = g.Width();
    h = g.Height();
    g.ForeColor = RGB(255, 0, 0);
    g.FillRect(0, 0, 10, 10);
  };
  auto pic = c.Grab();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Width(), 20);
  EXPECT_EQ(pic->Height(), 10);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  // The red square covers columns 0 to 9, so (9, 9) is its last pixel and (10, 0) the first one
  // where the backdrop still shows.
  EXPECT_EQ(pic->RGBSurface().Pixel(9, 9), RGB(255, 0, 0));
  EXPECT_EQ(pic->RGBSurface().Pixel(10, 0), RGB(0, 0, 255));
}

TEST_F(ControlsTest, CanvasPaintDrawsPixelExactly) {
  fw::Canvas c(win, 0, 0, 12, 12);
  c.Paint = [](fw::Graphics& g) {
    g.ForeColor = RGB(0, 0, 0);
    g.FillRect(0, 0, 12, 12);
    g.ForeColor = RGB(0, 255, 0);
    // The 8 by 8 frame covers 2 to 9 both ways, which is 4 * 8 - 4 = 28 pixels with each corner
    // counted once. The diagonal runs where x + y is 11 and meets the frame at its corners (2, 9)
    // and (9, 2).
    g.DrawRect(2, 2, 8, 8);
    g.DrawLine(0, 11, 11, 0);
  };
  auto pic = c.Grab();
  auto green = [](fw::Color x) { return x == RGB(0, 255, 0); };
  // 28 frame pixels and a 12-pixel diagonal that crosses the frame twice.
  EXPECT_EQ(pixeltest::Count(*pic, green), 28 + 12 - 2);
  EXPECT_EQ(pic->RGBSurface().Pixel(5, 5), RGB(0, 0, 0));
}

TEST_F(ControlsTest, CanvasRefreshRepaintsAtOnceWhileShown) {
  fw::Canvas c(win, 0, 0, 50, 50);
  int paints = 0;
  c.Paint = [&](fw::Graphics&) { ++paints; };
  c.Refresh(false);
  EXPECT_EQ(paints, 0);  // not on screen
  win.Open();
  fw::Thread::Sleep(5);
  // Opening may cause paints of its own, so the count is read after the pause and the checks below
  // compare against it. Refresh(false) must have painted by the time it returns, as nothing waits
  // for it.
  int before = paints;
  c.Refresh(false);
  EXPECT_EQ(paints, before + 1);
  c.SetVisible(false);
  c.Refresh();
  EXPECT_EQ(paints, before + 1);
  win.Close();
}

}  // namespace

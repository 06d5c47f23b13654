// The standard controls as the user meets them: real mouse and key events on
// a shown window, and what the controls draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/widgets/Canvas.h"
#include "framework/widgets/CheckBox.h"
#include "framework/widgets/Label.h"
#include "framework/paint/Picture.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/ScrollBar.h"
#include "framework/widgets/TextArea.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "PixelHelpers.h"

namespace {

using fw::RGB;

// Holds a closed 400 by 300 window for a test to build controls on. A test that needs mouse or key
// events calls Show() once its controls exist; one that reads state or uses Grab() can leave the
// window closed. Controls are locals of the test body or members of a derived fixture, so they are
// destroyed before the window they were made on.
class ShownWindow : public ::testing::Test {
 protected:
  ShownWindow() {
    win.SetWidth(400);
    win.SetHeight(300);
  }
  void Show() {
    win.Open();
    fw::testing::Activate(win);
  }
  ~ShownWindow() override {
    // A test that never called Show() has nothing to close.
    if (win.IsOpen()) win.Close();
  }
  fw::Window win;
};

// ---- Label

TEST(LabelShownText, CarriageReturnsBreakLinesAndDoubleAmpersandsShowOne) {
  // Ampersands are paired from the left: in "&&&" the first two become one and the third stays as
  // a single, which gives "&&", the same result as for "&&&&".
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"No iPod found", "No iPod found"},
      {"one\rtwo", "one\ntwo"},
      {"one\r\ntwo", "one\ntwo"},  // CR LF is one break, not two
      {"\r\r", "\n\n"},            // empty lines stay
      {"line\r", "line\n"},
      {"Instructions && Troubleshooting...", "Instructions & Troubleshooting..."},
      {"&&&", "&&"},
      {"&&&&", "&&"},
      {"&File", "&File"},  // a single ampersand is shown as it is
      {"end&", "end&"},
      {"a\nb", "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::LabelShownText(c.text), c.shown) << c.text;
}

// The conversion applies to what is drawn. Text() hands back the string exactly as it was set, so
// code may read a label and set it again without losing ampersands or carriage returns.
TEST_F(ShownWindow, LabelKeepsItsTextButShowsTheConvertedOne) {
  fw::Label l(win, 10, 10, 200, 40, "Page\r1 && 2");
  EXPECT_EQ(l.Text(), "Page\r1 && 2");
  EXPECT_EQ(fw::testing::ShownText(l), "Page\n1 & 2");
  l.SetText("A && B");
  EXPECT_EQ(l.Text(), "A && B");
  EXPECT_EQ(fw::testing::ShownText(l), "A & B");
}

// Uses thresholds and not one exact colour, because smoothed letter edges mix the ink with what
// lies behind. A half-and-half mix of red and blue, about (128, 0, 128), fails the red limit and
// is not counted.
bool Reddish(fw::Color c) { return fw::Red(c) > 150 && fw::Green(c) < 100 && fw::Blue(c) < 100; }

// An exact match is enough here, since the blue comes from a plain filled backdrop and not from
// drawn text.
bool Blue(fw::Color c) { return c == RGB(0, 0, 255); }

TEST_F(ShownWindow, LabelDrawsInItsColourOnATransparentOrOpaqueBackground) {
  // A canvas under the label, as the page strip lies under its page counter.
  fw::Canvas under(win, 0, 0, 200, 60);
  // One flat colour covers the whole area under the label, so a blue pixel in the label's grab can
  // come from nowhere but the canvas.
  under.Backdrop = pixeltest::Filled(200, 60, RGB(0, 0, 255));
  fw::Label l(win, 10, 10, 120, 24, "WWWW");
  l.SetParentControl(&under);
  l.SetTextSize(16);
  auto black = l.Grab();
  EXPECT_GT(pixeltest::Count(*black, pixeltest::Dark), 0);
  EXPECT_EQ(pixeltest::Count(*black, Reddish), 0);
  EXPECT_TRUE(Blue(black->RGBSurface().Pixel(0, 0)));  // transparent: what lies under shows

  // The same text is grabbed again: the dark count falls to zero while the reddish one rises, so
  // the colour replaces the old ink and is not drawn over it.
  l.SetTextColor(RGB(255, 0, 0));
  EXPECT_EQ(l.TextColor(), RGB(255, 0, 0));
  auto red = l.Grab();
  EXPECT_GT(pixeltest::Count(*red, Reddish), 0);
  EXPECT_EQ(pixeltest::Count(*red, pixeltest::Dark), 0);

  l.SetTransparent(false);
  EXPECT_FALSE(l.Transparent());
  auto opaque = l.Grab();
  // The opaque background's colour is not fixed by the test. It takes the first pixel as reference
  // and compares it with (119, 23), the last pixel of the 120 by 24 label, to show that the fill
  // reaches both corners.
  fw::Color corner = opaque->RGBSurface().Pixel(0, 0);
  EXPECT_FALSE(Blue(corner));
  EXPECT_EQ(opaque->RGBSurface().Pixel(119, 23), corner);
  EXPECT_EQ(pixeltest::Count(*opaque, Blue), 0);
  l.SetTransparent(true);
  EXPECT_TRUE(Blue(l.Grab()->RGBSurface().Pixel(0, 0)));
}

// The number of dark pixels stands for the amount of ink. Comparing counts keeps the test free of
// exact glyph shapes, which differ with the fonts installed.
TEST_F(ShownWindow, LabelSizeBoldAndFontChangeTheInk) {
  fw::Label l(win, 10, 10, 200, 40, "Search Again");
  l.SetTextSize(11);
  int small = pixeltest::Count(*l.Grab(), pixeltest::Dark);
  l.SetTextSize(22);
  int large = pixeltest::Count(*l.Grab(), pixeltest::Dark);
  EXPECT_GT(large, small);
  l.SetTextSize(0);  // ignored
  EXPECT_EQ(pixeltest::Count(*l.Grab(), pixeltest::Dark), large);
  l.SetBold(true);
  EXPECT_GT(pixeltest::Count(*l.Grab(), pixeltest::Dark), large);
  l.SetBold(false);
  l.SetTextFont("no such font family");  // falls back to some font, still draws
  EXPECT_GT(pixeltest::Count(*l.Grab(), pixeltest::Dark), 0);
  // The count must equal the one taken before any font was named, so "System" brings back the look
  // a label starts with. Bold was switched off above, or it would add ink here.
  l.SetTextFont("System");
  EXPECT_EQ(pixeltest::Count(*l.Grab(), pixeltest::Dark), large);
}

// Works from the height of the box around the dark pixels. At text size 12 one line stays under 20
// pixels; the wrapped text must be more than twice as tall as that line, which takes several lines
// in a label 120 wide.
TEST_F(ShownWindow, MultilineLabelWrapsWhereAOneLineLabelDoesNot) {
  const std::string text = "To view the contents of an iPod connect your iPod and press Search Again.";
  fw::Label l(win, 10, 10, 120, 80, text);
  l.SetTextSize(12);
  pixeltest::Box one = pixeltest::Bounds(*l.Grab(), pixeltest::Dark);
  l.SetMultiline(true);
  pixeltest::Box wrapped = pixeltest::Bounds(*l.Grab(), pixeltest::Dark);
  ASSERT_FALSE(one.Empty());
  ASSERT_FALSE(wrapped.Empty());
  EXPECT_LT(one.bottom - one.top, 20);
  EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (one.bottom - one.top));

  // A carriage return breaks a one-line label too.
  fw::Label two(win, 10, 100, 120, 60, "first\rsecond");
  two.SetTextSize(12);
  pixeltest::Box b = pixeltest::Bounds(*two.Grab(), pixeltest::Dark);
  // A second line has to add more than 8 pixels of height, too much for a mere difference in
  // letter shapes between the two texts.
  EXPECT_GT(b.bottom - b.top, one.bottom - one.top + 8);
}

// ---- ScrollBar

TEST_F(ShownWindow, ScrollBarRangeChangesMoveTheValueAndReportIt) {
  // The value goes 0, 50, 20, 30 and each of those three moves is reported once. SetMaximum(10) is
  // raised to the minimum of 30, and the later, wider range leaves the value at 30, so neither
  // adds a report.
  fw::ScrollBar s(win, 0, 0, 16, 150);
  std::vector<int> seen;
  s.ValueChanged = [&] { seen.push_back(s.Value()); };
  s.SetValue(50);
  s.SetMaximum(20);  // value pulled down
  s.SetMinimum(30);  // maximum and value pushed up
  EXPECT_EQ(s.Maximum(), 30);
  s.SetMaximum(10);  // never below the minimum
  EXPECT_EQ(s.Maximum(), 30);
  EXPECT_EQ(s.Value(), 30);
  s.SetMinimum(0);
  s.SetMaximum(100);  // a wider range leaves the value alone
  EXPECT_EQ(s.Value(), 30);
  EXPECT_EQ(seen, (std::vector<int>{50, 20, 30}));
}

// Events take window coordinates: the bar covers x 20 to 35 and y 10 to 209, so (28, 185) is near
// its lower end. The clicks lead from 0 to 30, then to 60 cut to 50; the third finds the value at
// its maximum and, as nothing changes, reports nothing.
TEST_F(ShownWindow, ScrollBarClicksInTheTrackStepByPagesWithinTheRange) {
  fw::ScrollBar s(win, 20, 10, 16, 200);
  s.SetMaximum(50);
  s.SetPageStep(30);
  std::vector<int> seen;
  s.ValueChanged = [&] { seen.push_back(s.Value()); };
  Show();
  for (int i = 0; i < 3; ++i) {
    fw::testing::MouseDown(win, 28, 185);  // below the thumb
    fw::testing::MouseUp(win, 28, 185);
  }
  EXPECT_EQ(seen, (std::vector<int>{30, 50}));  // the second page stops at Maximum
  EXPECT_EQ(s.Value(), 50);
}

// Both modes make the same drag of two moves and a release. Live, each move changes the value and
// reports it, and the release at the last point adds nothing. Not live, the value stays 0 until
// the release sets it with a single report.
TEST_F(ShownWindow, ScrollBarDragReportsAsItGoesOnlyWhenLive) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "not live");
    fw::ScrollBar s(win, 20, 10, 16, 200);
    s.SetPageStep(10);
    s.SetLiveScroll(live);
    EXPECT_EQ(s.LiveScroll(), live);
    std::vector<int> seen;
    s.ValueChanged = [&] { seen.push_back(s.Value()); };
    // The first pass opens the window and the second finds it open, so its new bar is added to a
    // window already shown. ThumbCenter comes after this step and gives window coordinates, which
    // go straight into the mouse events.
    if (!win.IsOpen()) Show();
    int x = 0, y = 0;
    ASSERT_TRUE(fw::testing::ThumbCenter(s, x, y));
    fw::testing::MouseDown(win, x, y);
    fw::testing::MouseMove(win, x, y + 40);
    fw::testing::MouseMove(win, x, y + 80);
    // Value and report count are taken before the button is let go, as the release is what tells
    // the two modes apart.
    int midDrag = s.Value();
    size_t reportsMidDrag = seen.size();
    fw::testing::MouseUp(win, x, y + 80);
    if (live) {
      EXPECT_GT(midDrag, 0);
      EXPECT_EQ(reportsMidDrag, 2u);
      EXPECT_EQ(s.Value(), midDrag);
    } else {
      EXPECT_EQ(midDrag, 0);
      EXPECT_EQ(reportsMidDrag, 0u);
      EXPECT_GT(s.Value(), 0);
      EXPECT_EQ(seen.size(), 1u);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), s.Value());
  }
}

// A scroll bar whose edge can be grabbed, as the album list's is.
class ClaimingBar : public ShownWindow {
 protected:
  // The handlers write what they are told to the log, in the bar's own coordinates: window point
  // (102, 190) less the bar's corner (100, 20) is "down 2,170". What MouseDown returns decides who
  // owns the press: true gives it to the handlers, false leaves it to normal scrolling.
  ClaimingBar() {
    bar.SetMaximum(100);
    bar.SetPageStep(30);
    bar.MouseDown = [this](int x, int y) {
      log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
      return claim;
    };
    bar.MouseDrag = [this](int x, int y) { log.push_back("drag " + std::to_string(x) + "," + std::to_string(y)); };
    bar.MouseUp = [this](int x, int y) { log.push_back("up " + std::to_string(x) + "," + std::to_string(y)); };
    bar.MouseMove = [this](int x, int y) { log.push_back("move " + std::to_string(x) + "," + std::to_string(y)); };
    bar.MouseExit = [this] { log.push_back("exit"); };
    Show();
  }
  fw::ScrollBar bar{win, 100, 20, 16, 200};
  // Read at the moment of the press, so a test can set it after the fixture has opened the window.
  bool claim = false;
  std::vector<std::string> log;
};

// A claimed press keeps sending its events to the bar wherever the mouse goes, so coordinates may
// be negative: 50 - 100 is -50 for the drag, 40 - 100 is -60 for the release.
TEST_F(ClaimingBar, AClaimedPressDoesNotScrollAndFollowsTheMouseOutside) {
  claim = true;
  fw::testing::MouseDown(win, 102, 190);
  fw::testing::MouseMove(win, 50, 190);  // dragged off the bar, to the left
  fw::testing::MouseUp(win, 40, 185);
  EXPECT_EQ(bar.Value(), 0);
  // Left while held: the exit comes once the button is let go.
  EXPECT_EQ(log, (std::vector<std::string>{"down 2,170", "drag -50,170", "up -60,165", "exit"}));
}

// The press lands below the thumb and pages once, from 0 to 30. After MouseDown has returned false
// the handlers hear nothing more of this press, not even a plain move; the mouse ends inside the
// bar, so no exit follows either.
TEST_F(ClaimingBar, AnUnclaimedPressScrollsAndGetsNoDragOrUp) {
  fw::testing::MouseDown(win, 108, 190);
  fw::testing::MouseMove(win, 108, 195);
  fw::testing::MouseUp(win, 108, 195);
  EXPECT_EQ(bar.Value(), 30);
  EXPECT_EQ(log, (std::vector<std::string>{"down 8,170"}));
}

// The bar spans x 100 to 115. The move to x 300 is outside it and is logged as an exit, without a
// last move.
TEST_F(ClaimingBar, MovesWithNoButtonHeldAreReportedThenTheExit) {
  fw::testing::MouseMove(win, 103, 60);
  fw::testing::MouseMove(win, 105, 61);
  fw::testing::MouseMove(win, 300, 61);
  EXPECT_EQ(log, (std::vector<std::string>{"move 3,40", "move 5,41", "exit"}));
}

// ---- PushButton

TEST_F(ShownWindow, ReturnAndEscapePressOnlyTheButtonsBoundToThem) {
  struct Case {
    const char* name;
    bool okDefault, cancelCancel;
    const char* key;
    int okPushes, cancelPushes;
  } cases[] = {
      {"Return presses the default", true, false, "\r", 1, 0},
      {"Escape with no cancel button does nothing", true, false, "\x1b", 0, 0},
      {"Escape presses the cancel button", true, true, "\x1b", 0, 1},
      {"Return with no default does nothing", false, true, "\r", 0, 0},
      {"other keys press nothing", true, true, "a", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets a window and buttons of its own, so the bindings and counts of one case
    // cannot reach the next. The fixture's window stays closed.
    fw::Window w;
    fw::PushButton cancel(w, 191, 93, 69, 20, "Cancel");
    fw::PushButton ok(w, 272, 93, 94, 20, "Search Again");
    ok.Default = c.okDefault;
    cancel.Cancel = c.cancelCancel;
    int okPushes = 0, cancelPushes = 0;
    ok.Action = [&] { ++okPushes; };
    cancel.Action = [&] { ++cancelPushes; };
    w.Open();
    fw::testing::Activate(w);
    fw::testing::KeyDown(w, c.key);
    EXPECT_EQ(okPushes, c.okPushes);
    EXPECT_EQ(cancelPushes, c.cancelPushes);
    w.Close();
  }
}

// The handler and the binding stay in place throughout; just the enabled and visible states
// change. The last press counts, which shows that the earlier ones were skipped for those states
// and that skipping does not undo the binding.
TEST_F(ShownWindow, ReturnSkipsADefaultButtonThatIsDisabledOrHidden) {
  fw::PushButton ok(win, 10, 10, 80, 20, "OK");
  ok.Default = true;
  int pushes = 0;
  ok.Action = [&] { ++pushes; };
  Show();
  ok.SetEnabled(false);
  fw::testing::KeyDown(win, "\r");
  ok.SetEnabled(true);
  ok.SetVisible(false);
  fw::testing::KeyDown(win, "\r");
  EXPECT_EQ(pushes, 0);
  ok.SetVisible(true);
  fw::testing::KeyDown(win, "\r");
  EXPECT_EQ(pushes, 1);
}

// The push belongs to the release, not to the press: it counts when the button goes up over the
// control where it went down. The control covers (10, 10) to (89, 29), so (300, 200) is well
// outside.
TEST_F(ShownWindow, ClickingAPushButtonPushesItOnce) {
  fw::PushButton b(win, 10, 10, 80, 20, "Copy");
  int pushes = 0;
  b.Action = [&] { ++pushes; };
  Show();
  fw::testing::MouseDown(win, 50, 20);
  fw::testing::MouseUp(win, 50, 20);
  EXPECT_EQ(pushes, 1);
  fw::testing::MouseDown(win, 50, 20);
  fw::testing::MouseUp(win, 300, 200);  // let go elsewhere: no push
  EXPECT_EQ(pushes, 1);
}

// ---- PopupMenu, CheckBox

TEST_F(ShownWindow, PopupChosenFromTheKeyboardRaisesChangeWithTheNewRow) {
  fw::PopupMenu p(win, 10, 10, 150, 20);
  p.SetTakesFocus(true);
  p.AddRow("Full Resolution");
  p.AddRow("iPod Screen");
  std::vector<std::string> seen;
  // The handler reads Text() while Change runs, so the list also proves that the new row is
  // already in place when the event comes.
  p.Change = [&] { seen.push_back(p.Text()); };
  p.SetListIndex(0);  // from code: raises Change too
  Show();
  p.SetFocus();
  ASSERT_TRUE(p.HasFocus());
  fw::testing::KeyDown(win, "\x1f");  // down arrow
  EXPECT_EQ(p.ListIndex(), 1);
  fw::testing::KeyDown(win, "\x1f");  // already on the last row
  EXPECT_EQ(seen, (std::vector<std::string>{"Full Resolution", "iPod Screen"}));
}

// After a choice the menu keeps no focus: the next keys reach the window's
// own key handling and leave the menu's row alone.
TEST(PopupFocus, AChoiceGivesTheKeysBackToTheWindow) {
  // Notes the keys that get as far as the window. A key the focused menu has used up does not show
  // in the list.
  struct KeyWindow : fw::Window {
    std::vector<std::string> keys;
    bool Event_KeyDown(const std::string& key) override {
      keys.push_back(key);
      return false;
    }
  } win;
  win.SetWidth(300);
  win.SetHeight(100);
  fw::PopupMenu p(win, 10, 10, 150, 20);
  // Three rows matter here: after the choice of row 1 there is still a row 2 to move to, so an
  // index that stays at 1 shows that the later keys did not reach the menu.
  for (const char* row : {"Full Resolution", "TV output", "iPod Screen"}) p.AddRow(row);
  p.SetListIndex(0);
  win.Open();
  fw::testing::Activate(win);
  p.SetFocus();
  ASSERT_TRUE(p.HasFocus());
  fw::testing::KeyDown(win, "\x1f");  // a choice from the keyboard
  EXPECT_EQ(p.ListIndex(), 1);
  EXPECT_FALSE(p.HasFocus());
  fw::testing::KeyDown(win, "\x1f");
  fw::testing::KeyDown(win, "\x1e");
  EXPECT_EQ(p.ListIndex(), 1);
  // Three keys were sent but two are listed, because the first one was taken by the menu.
  EXPECT_EQ(win.keys, (std::vector<std::string>{"\x1f", "\x1e"}));
  win.Close();
}

// Change is raised again from inside its own handler. SetListIndex(1) calls it with row 1, the
// handler empties the menu, and the drop to -1 calls it a second time before the first call has
// returned.
TEST_F(ShownWindow, PopupChangeHandlerMayEmptyTheMenu) {
  fw::PopupMenu p(win, 10, 10, 150, 20);
  p.AddRow("iPod");
  p.AddRow("iPhone");
  int changes = 0;
  p.Change = [&] {
    ++changes;
    // The check on row 1 stops the nested call, which sees -1, from emptying the menu again.
    if (p.ListIndex() == 1) p.DeleteAllRows();
  };
  p.SetListIndex(1);
  EXPECT_EQ(p.ListCount(), 0);
  EXPECT_EQ(p.ListIndex(), -1);
  EXPECT_EQ(p.Text(), "");
  EXPECT_EQ(changes, 2);  // to row 1, then to none
}

// The box starts checked, so the first click gives false and the second true. Action reads Value()
// after the change.
TEST_F(ShownWindow, ClickingACheckBoxTogglesItAndFiresAction) {
  fw::CheckBox c(win, 10, 10, 152, 20, "Scale Preview to Fit", true);
  std::vector<bool> seen;
  c.Action = [&] { seen.push_back(c.Value()); };
  Show();
  for (int i = 0; i < 2; ++i) {
    fw::testing::MouseDown(win, 40, 20);
    fw::testing::MouseUp(win, 40, 20);
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(c.Value());
}

// ---- TextArea

TEST_F(ShownWindow, TextAreaAppendsWithoutBreakingTheLine) {
  // AppendText joins the new text directly to the old, and an empty string changes nothing. A line
  // break appears where the caller passes one, as in "\nnext".
  fw::TextArea t(win, 20, 14, 260, 266);
  t.AppendText("Waiting for MobileDevice... ");
  t.AppendText("");
  t.AppendText("Problem registering main callback. ");
  EXPECT_EQ(t.Text(), "Waiting for MobileDevice... Problem registering main callback. ");
  t.SetText("fresh");
  t.AppendText("\nnext");
  EXPECT_EQ(t.Text(), "fresh\nnext");
}

TEST_F(ShownWindow, TextAreaTakesTypingUnlessReadOnlyAndPassesTabOn) {
  fw::TextArea t(win, 20, 14, 260, 100);
  fw::PopupMenu next(win, 20, 150, 100, 20);
  t.SetTakesFocus(true);
  next.SetTakesFocus(true);
  // Gives Tab a place to go: from the text area to the popup.
  win.SetTabOrder({&t, &next});
  t.SetText("ab");
  Show();
  t.SetFocus();
  ASSERT_TRUE(t.HasFocus());
  fw::testing::KeyDown(win, "c");
  EXPECT_EQ(t.Text(), "abc");
  t.ReadOnly = true;
  fw::testing::KeyDown(win, "d");
  EXPECT_EQ(t.Text(), "abc");
  t.AppendText("e");  // code still writes a read-only field
  EXPECT_EQ(t.Text(), "abce");
  // Typing is allowed again before Tab is sent, so the missing tab character in the text is due to
  // the key moving the focus and not to the read-only state.
  t.ReadOnly = false;
  fw::testing::KeyDown(win, "\t");
  EXPECT_EQ(t.Text(), "abce");
  EXPECT_TRUE(next.HasFocus());
}

}  // namespace

/*
 * Exercises windows and their controls through the public calls and the event hooks a subclass
 * overrides: opening and closing, geometry, locks, modal display, keys, mouse, activation and
 * repainting. Small window classes record the events they get, and the tests compare those records
 * after an action. Results that come from the window system need the event loop first, so
 * fw::Thread::Sleep stands between the action and the check; others are checked at once.
 * DialogScript is shared by all tests, so one that uninstalls it for a real modal loop installs it
 * again at its end.
 */
#include "framework/widgets/Window.h"

#include <gtest/gtest.h>

#include "framework/core/Application.h"
#include "framework/widgets/Canvas.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/CheckBox.h"
#include "framework/widgets/ScrollBar.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/FileDialogs.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/MsgBox.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/widgets/MenuBar.h"
#include "framework/widgets/PushButton.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/TestHooks.h"

namespace {

// Counts the events it gets. made and destroyed are shared by every instance, derived classes
// included, and are not set back between tests, so a test compares them with a value taken
// beforehand. The size of 200 x 100 is what the layout tests calculate from.
class CountingWindow : public fw::Window {
 public:
  CountingWindow() {
    ++made;
    SetWidth(200);
    SetHeight(100);
  }
  ~CountingWindow() override { ++destroyed; }
  static inline int made = 0, destroyed = 0;
  int opens = 0, closes = 0, resizes = 0;
  std::function<void()> onOpen;

 protected:
  void Event_Open() override {
    ++opens;
    if (onOpen) onOpen();
  }
  void Event_Close() override { ++closes; }
  void Event_Resized() override { ++resizes; }
};

TEST(WindowTest, OpenFiresEventOpenOnce) {
  CountingWindow w;
  EXPECT_FALSE(w.IsOpen());
  w.Open();
  w.Open();
  w.Show();
  EXPECT_EQ(w.opens, 1);
  EXPECT_TRUE(w.IsOpen());
  w.Close();
  w.Close();
  EXPECT_EQ(w.closes, 1);
  EXPECT_FALSE(w.IsOpen());
}

TEST(WindowTest, CloseInsideEventOpenLeavesItClosed) {
  CountingWindow w;
  // Event_Open is still running when this closes the window, yet both events are expected once and
  // Open must not leave it open afterwards.
  w.onOpen = [&] { w.Close(); };
  w.Open();
  EXPECT_EQ(w.opens, 1);
  EXPECT_EQ(w.closes, 1);
  EXPECT_FALSE(w.IsOpen());
}

// A type of its own, because ImplicitInstance is keyed by type: no other test here touches this
// instance.
class ImplicitWindow : public CountingWindow {};

TEST(WindowTest, ImplicitInstanceIsMadeOnFirstUseAndRemadeAfterClose) {
  int before = CountingWindow::made;
  EXPECT_FALSE(fw::ImplicitInstance<ImplicitWindow>::Exists());
  ImplicitWindow& first = fw::ImplicitInstance<ImplicitWindow>::Get();
  EXPECT_EQ(&fw::ImplicitInstance<ImplicitWindow>::Get(), &first);
  EXPECT_EQ(CountingWindow::made, before + 1);
  EXPECT_TRUE(first.IsOpen());
  EXPECT_EQ(first.opens, 1);
  first.SetTitle("old");

  first.Close();
  EXPECT_FALSE(fw::ImplicitInstance<ImplicitWindow>::Exists());
  ImplicitWindow& second = fw::ImplicitInstance<ImplicitWindow>::Get();
  EXPECT_EQ(CountingWindow::made, before + 2);
  EXPECT_EQ(second.opens, 1);
  EXPECT_EQ(second.Title(), "");  // a fresh window, not the closed one
  int destroyedBefore = CountingWindow::destroyed;
  second.Close();
  EXPECT_EQ(CountingWindow::destroyed, destroyedBefore);  // not while its Close may be on the stack
  fw::Thread::Sleep(1);  // back in the event loop the closed windows go
  // Two, because the first window was still waiting too: no event loop ran between its Close and
  // this Sleep.
  EXPECT_EQ(CountingWindow::destroyed, destroyedBefore + 2);
}

TEST(WindowTest, MaximizeFiresEventMaximizeThenResizes) {
  struct MaxWindow : CountingWindow {
    std::vector<std::string> events;
    void Event_Maximize() override { events.push_back("maximize"); }
    void Event_Resized() override { events.push_back("resized"); }
  } w;
  w.SetMaximizeButton(true);
  w.Open();
  w.Maximize();
  fw::Thread::Sleep(5);
  ASSERT_FALSE(w.events.empty());
  EXPECT_EQ(w.events.front(), "maximize");
  EXPECT_EQ(w.events.back(), "resized");
  // The screen less the window frame.
  EXPECT_GT(w.Width(), fw::Window::ScreenAvailableWidth(0) - 40);
  EXPECT_LE(w.Width(), fw::Window::ScreenAvailableWidth(0));
  w.Close();
}

TEST(WindowTest, StoredPropertiesRoundTrip) {
  fw::Window w;
  w.SetTitle("Kestrova Photo");
  w.SetLeft(-30);
  w.SetTop(50);
  w.SetMinWidth(689);
  w.SetMinHeight(300);
  w.SetWidth(700);
  w.SetHeight(500);
  w.SetFrame(fw::WindowFrame::Document);
  w.SetPlacement(fw::WindowPlacement::Default);
  w.SetResizeable(false);
  w.SetMaximizeButton(true);
  EXPECT_EQ(w.Title(), "Kestrova Photo");
  EXPECT_EQ(w.Left(), -30);
  EXPECT_EQ(w.Top(), 50);
  EXPECT_EQ(w.Width(), 700);
  EXPECT_EQ(w.Height(), 500);
  EXPECT_EQ(w.MinWidth(), 689);
  EXPECT_EQ(w.MinHeight(), 300);
  EXPECT_FALSE(w.Resizeable());
  EXPECT_TRUE(w.MaximizeButton());
  w.Open();
  EXPECT_EQ(w.Width(), 700);  // opening keeps the frame
  EXPECT_EQ(w.Height(), 500);
  EXPECT_EQ(w.Left(), -30);
  w.Close();
}

TEST(WindowTest, SizeIsNeverBelowTheMinimum) {
  fw::Window w;
  w.SetMinWidth(100);
  w.SetMinHeight(80);
  w.SetWidth(50);
  w.SetHeight(10);
  EXPECT_EQ(w.Width(), 100);
  EXPECT_EQ(w.Height(), 80);
  w.SetWidth(300);
  w.SetMinWidth(400);  // a larger minimum grows the window
  EXPECT_EQ(w.Width(), 400);
}

TEST(WindowTest, MenuBarSitsOutsideTheContentArea) {
  fw::Application app;
  auto bar = std::make_shared<fw::MenuBar>();
  bar->Append("File")->Append("Quit");
  app.SetMenuBar(bar);
  CountingWindow w;
  fw::Canvas c(w, 0, 0, 200, 100);
  w.Open();
  fw::Thread::Sleep(5);
  EXPECT_EQ(w.Width(), 200);
  EXPECT_EQ(w.Height(), 100);
  // The bar takes its room outside the content, so fitting it must neither shrink the content nor
  // be reported as a resize.
  EXPECT_EQ(w.resizes, 0);
  EXPECT_EQ(c.Top(), 0);
  w.Close();
}

// One set of locks and the geometry expected from a control that starts at 10, 10 with 50 x 20.
// Per axis, a far lock alone moves the control and both locks stretch it: growing the width by 60
// gives left 10 + 60 = 70 with the right lock alone, or width 50 + 60 = 110 with left and right.
// Growing the height by 30 gives top 40 or height 50 in the same way. With neither lock the
// control stays put, as with the near one alone.
struct LockCase {
  bool left, top, right, bottom;
  int wantLeft, wantTop, wantWidth, wantHeight;  // after the window grows by 60 x 30
};

class WindowLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(WindowLockTest, LockedEdgesKeepTheirDistanceOnResize) {
  const auto& c = GetParam();
  CountingWindow w;
  fw::Canvas ctl(w, 10, 10, 50, 20);
  ctl.LockLeft = c.left;
  ctl.LockTop = c.top;
  ctl.LockRight = c.right;
  ctl.LockBottom = c.bottom;
  w.Open();
  w.SetWidth(260);
  w.SetHeight(130);
  EXPECT_EQ(ctl.Left(), c.wantLeft);
  EXPECT_EQ(ctl.Top(), c.wantTop);
  EXPECT_EQ(ctl.Width(), c.wantWidth);
  EXPECT_EQ(ctl.Height(), c.wantHeight);
  // One for the width and one for the height; the sizes set by the constructor, before Open, are
  // not counted.
  EXPECT_EQ(w.resizes, 2);
  // Back to the first size puts the control back.
  w.SetWidth(200);
  w.SetHeight(100);
  EXPECT_EQ(ctl.Left(), 10);
  EXPECT_EQ(ctl.Top(), 10);
  EXPECT_EQ(ctl.Width(), 50);
  EXPECT_EQ(ctl.Height(), 20);
  w.Close();
}

INSTANTIATE_TEST_SUITE_P(Locks, WindowLockTest,
                         ::testing::Values(LockCase{true, true, false, false, 10, 10, 50, 20},
                                           LockCase{true, true, true, false, 10, 10, 110, 20},
                                           LockCase{false, true, true, false, 70, 10, 50, 20},
                                           LockCase{true, true, false, true, 10, 10, 50, 50},
                                           LockCase{true, false, false, true, 10, 40, 50, 20},
                                           LockCase{true, true, true, true, 10, 10, 110, 50},
                                           LockCase{false, false, true, true, 70, 40, 50, 20},
                                           LockCase{false, false, false, false, 10, 10, 50, 20}));

class SheetWindow : public CountingWindow {
 public:
  SheetWindow() { SetFrame(fw::WindowFrame::Sheet); }
};

TEST(WindowTest, SheetReturnsAtOnceAndStaysOpen) {
  CountingWindow parent;
  parent.Open();
  SheetWindow sheet;
  sheet.ShowModalWithin(parent);
  EXPECT_TRUE(sheet.IsOpen());
  EXPECT_EQ(sheet.opens, 1);
  fw::Thread::Sleep(2);
  EXPECT_TRUE(sheet.IsOpen());
  sheet.Close();
  EXPECT_FALSE(sheet.IsOpen());
  EXPECT_TRUE(parent.IsOpen());
  // Shown again after a close: a new opening.
  sheet.ShowModalWithin(parent);
  EXPECT_EQ(sheet.opens, 2);
  sheet.Close();
  parent.Close();
}

TEST(WindowTest, SheetMayOutliveItsParentWindow) {
  // Declared outside the block, so the parent is destroyed while open and with the sheet still
  // showing; the sheet must not be closed by that or reach for the parent afterwards.
  SheetWindow sheet;
  {
    CountingWindow parent;
    parent.Open();
    sheet.ShowModalWithin(parent);
  }
  EXPECT_TRUE(sheet.IsOpen());
  sheet.Close();
}

// A dialog that closes itself from its OK button, which is what lets ShowModal return. pressed is
// set before Close, so it tells a pushed button from a window that was dismissed. The Action holds
// this, so the object must stay where it was made.
class DialogWindow : public fw::Window {
 public:
  DialogWindow() : OK(*this, 10, 10, 80, 20, "OK") {
    SetFrame(fw::WindowFrame::MovableModal);
    SetTitle("Settings");
    OK.Action = [this] {
      pressed = true;
      Close();
    };
  }
  fw::PushButton OK;
  bool pressed = false;
};

TEST(WindowTest, ShowModalWaitsUntilTheWindowCloses) {
  fw::testing::DialogScript::Uninstall();  // a real modal loop for this one
  DialogWindow d;
  fw::Timer closer;
  bool closedByTimer = false;
  // Fires inside the loop that ShowModal runs, and is the one thing here that ends it; a timer not
  // served there would leave the test hanging.
  closer.Action = [&] {
    closedByTimer = true;
    d.OK.Push();
  };
  closer.SetPeriod(10);
  closer.SetMode(fw::Timer::ModeSingle);
  d.ShowModal();
  fw::testing::DialogScript::Install();
  EXPECT_TRUE(closedByTimer);
  EXPECT_TRUE(d.pressed);
  EXPECT_FALSE(d.IsOpen());
}

TEST(WindowTest, ScriptedModalWindowsRunTheirActionAndNeverBlock) {
  using fw::testing::DialogScript;
  DialogScript::Clear();
  // The cast holds because the next modal window shown is a DialogWindow; the action is used up by
  // it, so the second window finds the queue empty.
  DialogScript::PushWindowAction([](fw::Window& w) { static_cast<DialogWindow&>(w).OK.Push(); });
  DialogWindow pressedOne;
  pressedOne.ShowModal();
  EXPECT_TRUE(pressedOne.pressed);
  DialogWindow dismissed;  // nothing queued: closed at once
  dismissed.ShowModal();
  EXPECT_FALSE(dismissed.pressed);
  EXPECT_FALSE(dismissed.IsOpen());
  // Both windows are recorded, the dismissed one too. ASSERT, because the lines below index the
  // list.
  ASSERT_EQ(DialogScript::Shown().size(), 2u);
  EXPECT_EQ(DialogScript::Shown()[0].kind, "window");
  EXPECT_EQ(DialogScript::Shown()[0].message, "Settings");
  DialogScript::Clear();
}

TEST(WindowTest, ScreensReportTheirAvailableSize) {
  ASSERT_GE(fw::Window::ScreenCount(), 1);
  EXPECT_GT(fw::Window::ScreenAvailableWidth(0), 0);
  EXPECT_GT(fw::Window::ScreenAvailableHeight(0), 0);
  // Valid indexes run from 0 to ScreenCount() - 1; one past the end and a negative one give 0.
  EXPECT_EQ(fw::Window::ScreenAvailableWidth(fw::Window::ScreenCount()), 0);
  EXPECT_EQ(fw::Window::ScreenAvailableHeight(-1), 0);
}

TEST(WindowTest, ControlsAreListedInCreationOrderAndLeaveWithTheirDestruction) {
  fw::Window w;
  fw::Canvas a(w, 0, 0, 1, 1);
  {
    // Control b ends with this block and has to take itself off the window's list, or the list
    // would keep a dangling pointer.
    fw::Canvas b(w, 0, 0, 1, 1);
    ASSERT_EQ(w.Controls().size(), 2u);
    EXPECT_EQ(w.Controls()[1], &b);
  }
  ASSERT_EQ(w.Controls().size(), 1u);
  EXPECT_EQ(w.Controls()[0], &a);
}

// Logs the keys and activations it hears.
class KeyWindow : public CountingWindow {
 public:
  std::vector<std::string> events;
  // What Event_KeyDown returns: true takes the key, false leaves it to the window's own handling,
  // such as the default button.
  bool handleKeys = true;

 protected:
  bool Event_KeyDown(const std::string& key) override {
    // A single byte below 32 is logged as a number, since it has no printable form: 0x1c becomes
    // code 28, while a is logged as text a.
    events.push_back(key.size() == 1 && key[0] < 32 ? "code " + std::to_string(key[0]) : "text " + key);
    return handleKeys;
  }
  void Event_Activate() override { events.push_back("activate"); }
  void Event_Deactivate() override { events.push_back("deactivate"); }
};

TEST(WindowTest, KeyDownNamesArrowsByTheirCodes) {
  KeyWindow w;
  w.Open();
  w.events.clear();
  for (const char* k : {"\x1c", "\x1d", "\x1e", "\x1f", "a", "\r"}) fw::testing::KeyDown(w, k);
  EXPECT_EQ(w.events, (std::vector<std::string>{"code 28", "code 29", "code 30", "code 31", "text a", "code 13"}));
  w.Close();
}

// A focused scroll bar, check box or pop-up menu leaves Left and Right to the
// window; Up and Down stay with the scroll bar.
TEST(WindowTest, FocusedControlsLeaveLeftAndRightToTheWindow) {
  KeyWindow w;
  fw::ScrollBar bar(w, 10, 10, 16, 200);
  fw::CheckBox box(w, 40, 10, 100, 20, "Box");
  fw::PopupMenu menu(w, 40, 40, 100, 20);
  menu.AddRow("one");
  menu.AddRow("two");
  menu.SetListIndex(0);
  w.Open();
  fw::testing::Activate(w);
  for (fw::Control* c : {static_cast<fw::Control*>(&bar), static_cast<fw::Control*>(&box),
                         static_cast<fw::Control*>(&menu)}) {
    c->SetFocus();
    w.events.clear();
    fw::testing::KeyDown(w, "\x1c");
    fw::testing::KeyDown(w, "\x1d");
    EXPECT_EQ(w.events, (std::vector<std::string>{"code 28", "code 29"}));
  }
  EXPECT_EQ(menu.ListIndex(), 0);
  bar.SetFocus();
  w.events.clear();
  fw::testing::KeyDown(w, "\x1f");
  EXPECT_TRUE(w.events.empty());
  w.Close();
}

TEST(WindowTest, ReturnLeftAloneByKeyDownPushesTheDefaultButton) {
  KeyWindow w;
  fw::PushButton ok(w, 10, 10, 80, 20, "OK");
  ok.Default = true;
  int pushes = 0;
  ok.Action = [&] { ++pushes; };
  w.Open();
  fw::testing::KeyDown(w, "\r");
  EXPECT_EQ(pushes, 0);  // KeyDown took it
  // From here the window sees Return but does not take it, so the key goes on to the button marked
  // Default.
  w.handleKeys = false;
  fw::testing::KeyDown(w, "\r");
  EXPECT_EQ(pushes, 1);
  w.Close();
}

TEST(WindowTest, ActivatingAnotherWindowDeactivatesTheFirst) {
  KeyWindow a, b;
  a.Open();
  b.Open();
  fw::testing::Activate(a);
  // Opening and the first activation have logged events of their own; from here there are exactly
  // two switches, to b and back to a.
  a.events.clear();
  b.events.clear();
  fw::testing::Activate(b);
  fw::testing::Activate(a);
  EXPECT_EQ(a.events, (std::vector<std::string>{"deactivate", "activate"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"activate", "deactivate"}));
  a.Close();
  b.Close();
}

TEST(WindowTest, RefreshRepaintsEveryShownCanvasAtOnce) {
  CountingWindow w;
  fw::Canvas kept(w, 0, 0, 20, 20), shown(w, 30, 0, 20, 20), hidden(w, 60, 0, 20, 20);
  kept.EraseBackground = false;
  hidden.SetVisible(false);
  int paints[3] = {0, 0, 0};
  kept.Paint = [&](fw::Graphics&) { ++paints[0]; };
  shown.Paint = [&](fw::Graphics&) { ++paints[1]; };
  hidden.Paint = [&](fw::Graphics&) { ++paints[2]; };
  w.Open();
  fw::Thread::Sleep(2);
  // Taken after the event loop has done the first painting. No Sleep follows Refresh, so the extra
  // paint must happen within that call.
  int before0 = paints[0], before1 = paints[1];
  w.Refresh();
  EXPECT_EQ(paints[0], before0 + 1);
  EXPECT_EQ(paints[1], before1 + 1);
  EXPECT_EQ(paints[2], 0);
  w.Close();
}

TEST(WindowTest, LocksWorkFromTheGeometryAsLastSet) {
  CountingWindow w;  // 200 x 100
  fw::Canvas c(w, 10, 10, 50, 20);
  c.LockLeft = false;
  c.LockRight = true;
  c.LockBottom = true;
  w.Open();
  // The locks have to start from these values: left 100 + 30 = 130 and height 40 + 10 = 50. From
  // the geometry at creation they would give 40 and 30.
  c.SetLeft(100);  // moved by code
  c.SetHeight(40);
  w.SetWidth(230);
  w.SetHeight(110);
  EXPECT_EQ(c.Left(), 130);
  EXPECT_EQ(c.Width(), 50);
  EXPECT_EQ(c.Height(), 50);
  w.Close();
}

}  // namespace

namespace {

// The pointer is reported in content coordinates, below any menu bar, and
// follows the events the window gets, not a system cursor.
TEST(WindowTest, MouseXYFollowTheLastMouseEvent) {
  CountingWindow w;
  w.SetWidth(300);
  w.SetHeight(200);
  w.Show();
  for (auto [x, y] : {std::pair{123, 45}, std::pair{7, 190}}) {
    fw::testing::MouseMove(w, x, y);
    EXPECT_EQ(w.MouseX(), x);
    EXPECT_EQ(w.MouseY(), y);
  }
  fw::testing::MouseDown(w, 250, 20);
  fw::testing::MouseMove(w, 290, 30);
  EXPECT_EQ(w.MouseX(), 290);
  fw::testing::MouseUp(w, 290, 30);
  w.Close();
}

// A modal frame shown with Show is up at once and the caller goes on.
TEST(WindowTest, ShowOfAModalFrameReturnsAtOnce) {
  CountingWindow w;
  w.SetFrame(fw::WindowFrame::MovableModal);
  w.Open();
  EXPECT_FALSE(fw::testing::ScreenShot(w));  // a dialog frame waits to be shown
  w.Show();
  fw::Thread::Sleep(20);
  EXPECT_TRUE(fw::testing::ScreenShot(w));
  w.Close();
}

}  // namespace

namespace {

TEST(WindowTest, WindowCountCountsOpenWindows) {
  // Windows that belong to something else may be open already, so the test counts from here.
  const int before = fw::Window::WindowCount();
  {
    CountingWindow a;
    CountingWindow b;
    EXPECT_EQ(fw::Window::WindowCount(), before);  // made, not opened
    a.Open();
    b.Open();
    EXPECT_EQ(fw::Window::WindowCount(), before + 2);
    a.Close();
    EXPECT_EQ(fw::Window::WindowCount(), before + 1);
  }  // b goes while open
  EXPECT_EQ(fw::Window::WindowCount(), before);
}

}  // namespace

// The window a user came back to is the active one again, however its box,
// sheet or chooser went: also when the box was gone before the window
// system reported its activation (shown and closed at once).
class ActiveProbe : public fw::Window {
 public:
  // What the window was last told, by Event_Activate or Event_Deactivate; it stays false until the
  // first of them.
  bool active = false;

 protected:
  void Event_Activate() override { active = true; }
  void Event_Deactivate() override { active = false; }
};

// Runs the event loop for at least 200 ms in ten turns. Activation changes are reported by the
// window system some time after the call that causes them, so a check made at once could see the
// old state.
void LetTheWindowSystemSettle() {
  for (int i = 0; i < 10; ++i) fw::Thread::Sleep(20);
}

TEST(WindowTest, TheWindowBehindIsActiveAgainAfterItsBoxSheetOrChooserGoes) {
  fw::testing::DialogScript::Uninstall();  // the real box and chooser
  struct Case {
    const char* what;
    // The pointer belongs to the caller's loop, so a case can leave its sheet alive after show
    // returns, as the second one does.
    std::function<void(ActiveProbe&, std::unique_ptr<fw::Window>&)> show;
  } cases[] = {
      {"a sheet closed by its button",
       [](ActiveProbe& main, std::unique_ptr<fw::Window>&) {
         fw::Window sheet;
         sheet.SetFrame(fw::WindowFrame::Sheet);
         sheet.ShowModalWithin(main);
         LetTheWindowSystemSettle();
         EXPECT_FALSE(main.active) << "the sheet did not take the activation";
         sheet.Close();
       }},
      {"a sheet shown and closed at once",
       [](ActiveProbe& main, std::unique_ptr<fw::Window>& sheet) {
         // Closed, and still there when its activation is reported.
         sheet = std::make_unique<fw::Window>();
         sheet->SetFrame(fw::WindowFrame::Sheet);
         sheet->ShowModalWithin(main);
         sheet->Close();
       }},
      {"a message box",
       [](ActiveProbe& main, std::unique_ptr<fw::Window>&) {
         bool shown = false;
         // Runs while MsgBox below is still waiting, which is the moment when the main window must
         // be inactive; shown proves that it ran.
         fw::testing::InspectNextRealBox([&](const fw::testing::RealBox&) {
           LetTheWindowSystemSettle();
           shown = true;
           EXPECT_FALSE(main.active) << "the box did not take the activation";
         });
         fw::MsgBox("Done.");
         EXPECT_TRUE(shown);
       }},
      {"a folder chooser cancelled",
       [](ActiveProbe& main, std::unique_ptr<fw::Window>&) {
         fw::Timer cancel;
         bool dismissed = false;
         cancel.Action = [&] {
           EXPECT_FALSE(main.active) << "the chooser did not take the activation";
           dismissed = fw::testing::DismissActiveModal();
         };
         // Gives the chooser 200 ms to come up and take the activation before the timer, served
         // while SelectFolder is still waiting, dismisses it.
         cancel.SetPeriod(200);
         cancel.SetMode(fw::Timer::ModeSingle);
         EXPECT_EQ(fw::SelectFolder("Choose"), nullptr);
         EXPECT_TRUE(dismissed);
       }},
  };
  for (const Case& c : cases) {
    ActiveProbe main;
    // Declared after main, so a kept sheet is destroyed before the window it was shown within.
    std::unique_ptr<fw::Window> kept;
    main.Open();
    fw::testing::Activate(main);
    LetTheWindowSystemSettle();
    ASSERT_TRUE(main.active);
    c.show(main, kept);
    LetTheWindowSystemSettle();
    EXPECT_TRUE(main.active) << c.what;
    main.Close();
  }
  fw::testing::DialogScript::Install();
}

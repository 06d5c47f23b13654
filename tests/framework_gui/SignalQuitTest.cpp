#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/MsgBox.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"

namespace {

// Logout (SIGTERM) and Ctrl-C (SIGINT) must end the program through its event
// loop, as a quit from the program does, not kill it before it saves.
TEST(SignalQuitTest, TermAndIntAskTheEventLoopToQuit) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    fw::Application app;
    int argc = 0;
    fw::Runtime runtime(argc, nullptr);  // the test main's platform; arms the handlers again
    ASSERT_EQ(::raise(sig), 0);
    // Still here: the signal was caught. The quit comes through the loop.
    for (int i = 0; i < 100 && !app.QuitRequested(); ++i) app.DoEvents(5);
    EXPECT_TRUE(app.QuitRequested());
    // The loop the request was for ends at once, with code 0.
    EXPECT_EQ(runtime.Run(), 0);
  }
}

// A box shown before the event loop runs (the unreadable-preferences box at
// start) runs a loop of its own: TERM ends it there, and every wait for the
// user after it (another box, a modal window, the main loop) returns at once.
TEST(SignalQuitTest, TermEndsTheLoopsBeforeTheEventLoop) {
  using Clock = std::chrono::steady_clock;
  fw::testing::DialogScript::Uninstall();  // real boxes, as the program shows them
  {
    fw::Application app;
    int argc = 0;
    fw::Runtime runtime(argc, nullptr);
    fw::Timer term;
    term.SetPeriod(50);
    term.Action = [] { ::raise(SIGTERM); };
    term.SetMode(fw::Timer::ModeSingle);
    const auto start = Clock::now();
    fw::MsgBox("The preferences file cannot be read.");
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_TRUE(fw::Runtime::Ending());
    EXPECT_EQ(fw::MessageDialog("Another question?", "", {"Yes", "No"}, fw::DialogIcon::Caution), -1);
    fw::Window modal;
    modal.SetFrame(fw::WindowFrame::MovableModal);
    modal.ShowModal();
    modal.Close();
    EXPECT_EQ(runtime.Run(), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  }
  // The session of that application is over: a later one waits again.
  EXPECT_FALSE(fw::Runtime::Ending());
  fw::testing::DialogScript::Install();
}

}  // namespace

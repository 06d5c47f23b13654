#include <gtest/gtest.h>
#include <signal.h>

#include "framework/Application.h"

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

}  // namespace

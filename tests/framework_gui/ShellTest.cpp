// Child processes over standard input and output: argument vectors taken
// literally, output as events that never nest, the end of a child, and
// stopping exactly the child we started.
#include "framework/core/Shell.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until done() or limitMs; returns done().
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done() && Clock::now() < end) fw::Thread::Sleep(5);
  return done();
}

bool ProcessExists(int64_t pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// A shell that gathers what its child writes and counts its events.
struct Recorder {
  fw::Shell shell;
  std::string output;
  int dataEvents = 0, ends = 0;
  Recorder() {
    shell.DataAvailable = [this] {
      ++dataEvents;
      output += shell.ReadAll();
    };
    shell.Completed = [this] { ++ends; };
  }
};

TEST(ShellTest, ArgumentsReachTheChildExactlyAsGiven) {
  // No shell between us and the program: blanks, quotes, $ and ; stay in
  // their own argument, unexpanded.
  const std::vector<std::string> args = {"-c", "printf '%s|' \"$@\"", "sh", "a b", "'q'", "\"d\"", "$HOME", ";", ""};
  Recorder r;
  ASSERT_TRUE(r.shell.Execute("/bin/sh", args));
  ASSERT_TRUE(PumpUntil([&] { return r.ends == 1; }));
  EXPECT_EQ(r.output, "a b|'q'|\"d\"|$HOME|;||");
  EXPECT_EQ(r.shell.ExitCode(), 0);
}

TEST(ShellTest, LinesGoInAndComeBackAndEndOfInputEndsTheChild) {
  Recorder r;
  ASSERT_TRUE(r.shell.Execute("/bin/cat"));
  EXPECT_TRUE(r.shell.IsRunning());
  EXPECT_GT(r.shell.ProcessID(), 0);
  EXPECT_FALSE(r.shell.Execute("/bin/cat"));  // one child at a time
  EXPECT_TRUE(r.shell.WriteLine("first"));
  EXPECT_TRUE(r.shell.Write("second, no line end"));
  ASSERT_TRUE(PumpUntil([&] { return r.output == "first\nsecond, no line end"; })) << r.output;
  EXPECT_EQ(r.ends, 0);
  r.shell.CloseInput();
  EXPECT_FALSE(r.shell.WriteLine("after the input closed"));
  ASSERT_TRUE(PumpUntil([&] { return r.ends == 1; }));
  EXPECT_FALSE(r.shell.IsRunning());
  EXPECT_EQ(r.shell.ProcessID(), 0);
  EXPECT_EQ(r.shell.ExitCode(), 0);
  EXPECT_FALSE(r.shell.WriteLine("to nobody"));
  // The shell starts a new child once the last has ended.
  ASSERT_TRUE(r.shell.Execute("/bin/cat"));
  EXPECT_TRUE(r.shell.WriteLine("again"));
  ASSERT_TRUE(PumpUntil([&] { return r.output.find("again\n") != std::string::npos; }));
  r.shell.Close();
}

TEST(ShellTest, TheEndTellsTheExitCodeAfterTheLastOutput) {
  const struct {
    const char* script;
    std::string output;
    int code;
  } cases[] = {
      {"exit 3", "", 3},
      {"printf 'last words'; exit 0", "last words", 0},
      {"printf 'then a signal'; kill -9 $$", "then a signal", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Recorder r;
    std::string outputAtEnd = "(no end)";
    r.shell.Completed = [&] {
      ++r.ends;
      outputAtEnd = r.output;
    };
    ASSERT_TRUE(r.shell.Execute("/bin/sh", {"-c", c.script}));
    ASSERT_TRUE(PumpUntil([&] { return r.ends > 0; }));
    fw::Thread::Sleep(20);
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(outputAtEnd, c.output);
    EXPECT_EQ(r.shell.ExitCode(), c.code);
    EXPECT_FALSE(r.shell.IsRunning());
  }
}

TEST(ShellTest, WhatCannotRunIsRefusedAtOnce) {
  Recorder r;
  EXPECT_FALSE(r.shell.Execute("/nonexistent/kestrova-tool"));
  EXPECT_FALSE(r.shell.Execute(""));
  EXPECT_FALSE(r.shell.Execute("/etc/hostname"));  // not executable
  EXPECT_FALSE(r.shell.IsRunning());
  EXPECT_EQ(r.shell.ProcessID(), 0);
  EXPECT_FALSE(r.shell.WriteLine("nobody reads this"));
  EXPECT_EQ(r.shell.ReadAll(), "");
  r.shell.Close();  // nothing to stop
  fw::Thread::Sleep(20);
  EXPECT_EQ(r.dataEvents + r.ends, 0);
}

TEST(ShellTest, CloseStopsOnlyItsOwnChildAndTellsNothing) {
  Recorder a, b;
  ASSERT_TRUE(a.shell.Execute("/bin/cat"));
  ASSERT_TRUE(b.shell.Execute("/bin/cat"));
  const int64_t pidA = a.shell.ProcessID(), pidB = b.shell.ProcessID();
  ASSERT_NE(pidA, pidB);
  a.shell.WriteLine("unread");
  a.shell.Close(500);
  EXPECT_FALSE(a.shell.IsRunning());
  EXPECT_FALSE(ProcessExists(pidA));
  EXPECT_TRUE(b.shell.IsRunning());
  EXPECT_TRUE(ProcessExists(pidB));
  fw::Thread::Sleep(30);
  EXPECT_EQ(a.ends, 0);  // a stop we asked for is no event
  EXPECT_EQ(a.shell.ReadAll(), "");
  EXPECT_EQ(b.ends, 0);
  b.shell.Close();
  EXPECT_FALSE(ProcessExists(pidB));
}

TEST(ShellTest, ChildThatIgnoresItsInputAndSIGTERMIsKilled) {
  Recorder r;
  ASSERT_TRUE(r.shell.Execute("/bin/sh", {"-c", "trap '' TERM; exec 0<&-; printf ready; while :; do sleep 0.01; done"}));
  ASSERT_TRUE(PumpUntil([&] { return r.output == "ready"; }));
  const int64_t pid = r.shell.ProcessID();
  const auto start = Clock::now();
  r.shell.Close(50);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_LT(took, fw::Shell::kTerminateWaitMs + 1000);
}

TEST(ShellTest, CloseInsideItsOwnEventIsSafeAndEndsTheEvents) {
  Recorder r;
  r.shell.DataAvailable = [&] {
    ++r.dataEvents;
    r.output += r.shell.ReadAll();
    r.shell.Close(200);
  };
  ASSERT_TRUE(r.shell.Execute("/bin/sh", {"-c", "printf one; sleep 0.05; printf two; sleep 5"}));
  ASSERT_TRUE(PumpUntil([&] { return r.dataEvents > 0; }));
  fw::Thread::Sleep(150);
  EXPECT_EQ(r.dataEvents, 1);
  EXPECT_EQ(r.output, "one");
  EXPECT_EQ(r.ends, 0);
  EXPECT_FALSE(r.shell.IsRunning());
}

TEST(ShellTest, EventsDoNotNestWhenTheHandlerRunsTheEventLoop) {
  // A handler that waits with the event loop running (as a dialog does)
  // gets the output that came meanwhile after it returned, and the end last.
  Recorder r;
  int depth = 0, deepest = 0;
  std::vector<std::string> order;
  r.shell.DataAvailable = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    order.push_back("data");
    r.output += r.shell.ReadAll();
    if (r.dataEvents++ == 0) fw::Thread::Sleep(150);
    --depth;
  };
  r.shell.Completed = [&] {
    order.push_back(depth == 0 ? "end" : "end inside data");
    ++r.ends;
  };
  ASSERT_TRUE(r.shell.Execute("/bin/sh", {"-c", "printf a; sleep 0.03; printf b; sleep 0.03; printf c"}));
  ASSERT_TRUE(PumpUntil([&] { return r.ends == 1; }));
  EXPECT_EQ(r.output, "abc");
  EXPECT_EQ(deepest, 1);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.back(), "end");
  EXPECT_EQ(std::count(order.begin(), order.end(), "end"), 1);
}

TEST(ShellTest, TheShellGoingStopsItsChild) {
  int64_t pid = 0;
  {
    fw::Shell shell;
    ASSERT_TRUE(shell.Execute("/bin/cat"));
    pid = shell.ProcessID();
    ASSERT_TRUE(ProcessExists(pid));
  }
  EXPECT_FALSE(ProcessExists(pid));
}

}  // namespace

/*
 * Pins down how fw::Thread schedules its threads: cooperatively, with a switch at YieldPoint, at
 * Sleep or inside a nested event loop, and not in plain computation. A test hands lambdas to
 * Start, then drives the event loop with RunUntilIdle or Sleep and checks what the lambdas left in
 * its local variables. They hold those locals by reference, so a thread has to end before its test
 * returns. Plain bools and ints are enough to share, since a switch cannot come between two
 * ordinary statements.
 */
#include "framework/core/Thread.h"

#include <gtest/gtest.h>

#include "tests/common/FnThread.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/MsgBox.h"
#include "framework/core/Timer.h"
#include "framework/core/TestHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Run queues the thread but does not enter f, so several threads can be started before the first
// one runs; they begin when the test next runs the event loop. The returned reference may be
// dropped at once.
fw::Ref<FnThread> Start(std::function<void()> f) {
  auto t = std::make_shared<FnThread>(std::move(f));
  t->Run();
  return t;
}

void BusyFor(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
  }
}

TEST(ThreadTest, RunsLaterOnTheEventLoopAndTheSchedulerKeepsItAlive) {
  bool ran = false;
  fw::Thread* seen = nullptr;
  std::weak_ptr<FnThread> weak;
  {
    // This block owns the sole strong reference the test has, so after it weak tells whether the
    // scheduler holds one of its own.
    auto t = Start([&] {
      ran = true;
      seen = fw::Thread::Current();
    });
    weak = t;
    EXPECT_FALSE(ran);  // started, not yet run
    EXPECT_TRUE(t->IsRunning());
  }
  EXPECT_FALSE(weak.expired());  // the owner let go; the scheduler did not
  EXPECT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(weak.expired());
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(fw::Thread::Current(), nullptr);
}

TEST(ThreadTest, OthersRunOnlyWhereAThreadYields) {
  std::vector<std::string> log;
  bool inBusyPart = false;
  bool otherRanDuringBusyPart = false;
  int otherSteps = 0;
  bool done = false;
  auto a = Start([&] {
    inBusyPart = true;
    BusyFor(30);  // no yield point: nothing else may run
    inBusyPart = false;
    log.push_back("A busy done");
    // Stops after three steps of B, or after 60 ms so that a scheduler that never switches fails
    // the check below instead of hanging the test.
    auto end = Clock::now() + std::chrono::milliseconds(60);
    while (Clock::now() < end && otherSteps < 3) fw::Thread::YieldPoint();
    log.push_back("A yielded");
    done = true;
  });
  auto b = Start([&] {
    while (!done) {
      if (inBusyPart) otherRanDuringBusyPart = true;
      ++otherSteps;
      fw::Thread::Sleep(1);
    }
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(3000));
  EXPECT_FALSE(otherRanDuringBusyPart);
  EXPECT_GE(otherSteps, 3);  // the yield points in A's loop let B go on
  EXPECT_EQ(log, (std::vector<std::string>{"A busy done", "A yielded"}));
}

TEST(ThreadTest, YieldPointWithinTheSliceDoesNotSwitch) {
  int other = 0;
  // Starts at -1, so the expected 0 proves that A ran and looked before B had counted.
  int seenByA = -1;
  auto a = Start([&] {
    for (int i = 0; i < 100000; ++i) fw::Thread::YieldPoint();  // well inside 10 ms
    seenByA = other;
  });
  auto b = Start([&] { ++other; });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_EQ(seenByA, 0);
}

TEST(ThreadTest, SleepLetsTheEventLoopFireATimer) {
  fw::Timer timer;
  bool fired = false, firedBeforeWake = false;
  timer.Action = [&] { fired = true; };
  timer.SetPeriod(2);
  auto t = Start([&] {
    timer.SetMode(fw::Timer::ModeSingle);
    fw::Thread::Sleep(30);
    // Copied right on waking: a firing that came later, while RunUntilIdle was still going, would
    // set fired but not this flag.
    firedBeforeWake = fired;
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_TRUE(firedBeforeWake);
}

TEST(ThreadTest, SleepWaitsAtLeastItsTime) {
  std::chrono::milliseconds slept{0};
  auto t = Start([&] {
    auto start = Clock::now();
    fw::Thread::Sleep(15);
    // The cast cuts off fractions, so a sleep of 14.9 ms would count as 14 and fail the check for
    // 15.
    slept = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_GE(slept.count(), 15);
}

TEST(ThreadTest, DialogsFromAThreadAreScripted) {
  fw::testing::DialogScript::Clear();
  fw::testing::DialogScript::PushAnswer(1);
  // Starts as true because the queued answer 1 is expected to come back from AskYesNo as false; an
  // untouched variable would not pass.
  bool answer = true;
  auto t = Start([&] {
    fw::MsgBox("From the thread");
    answer = fw::AskYesNo("Go on?");
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_FALSE(answer);
  EXPECT_EQ(fw::testing::DialogScript::Messages(), (std::vector<std::string>{"From the thread", "Go on?"}));
  fw::testing::DialogScript::Clear();
}

// A thread running a nested event loop on its stack (as a modal dialog does)
// lets other threads run inside it; they return to that loop, not to the top.
TEST(ThreadTest, ThreadsResumedInsideANestedLoopReturnToIt) {
  fw::Application app;
  int bSteps = 0, bStepsInsideA = 0;
  bool aInside = false, aDone = false;
  fw::Thread* currentAfterLoop = nullptr;
  fw::Ref<FnThread> a;
  a = Start([&] {
    aInside = true;
    // A's own nested loop: DoEvents is called from A's stack, and B's steps have to happen inside
    // it. The 500 ms limit ends the loop if B never gets in.
    auto end = Clock::now() + std::chrono::milliseconds(500);
    while (bSteps < 5 && Clock::now() < end) app.DoEvents(5);
    aInside = false;
    currentAfterLoop = fw::Thread::Current();
    aDone = true;
  });
  auto b = Start([&] {
    while (!aDone) {
      ++bSteps;
      if (aInside) ++bStepsInsideA;
      fw::Thread::Sleep(1);
    }
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(3000));
  EXPECT_GE(bStepsInsideA, 5);
  EXPECT_EQ(currentAfterLoop, a.get());
}

TEST(ThreadTest, AnEscapingExceptionIsReportedAndEndsOnlyThatThread) {
  bool otherFinished = false;
  ::testing::internal::CaptureStderr();
  auto bad = Start([] { throw std::runtime_error("card removed"); });
  auto good = Start([&] {
    fw::Thread::Sleep(5);
    otherFinished = true;
  });
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("card removed"), std::string::npos);
  EXPECT_TRUE(bad->Finished());
  EXPECT_TRUE(otherFinished);
}

// At the end of the runtime a paused thread is unwound on its own stack. A
// catch-all on the way (a loader's guard) hands the unwind on and shows
// nothing; the thread's objects are destroyed; any other exception is still
// the handler's to deal with.
TEST(ThreadTest, TheUnwindAtTheEndPassesEveryCatchAll) {
  struct Mark {
    bool& destroyed;
    ~Mark() { destroyed = true; }
  };
  bool reached = false, destroyed = false, caughtAsFailure = false, otherHandled = false;
  auto paused = Start([&] {
    Mark mark{destroyed};
    try {
      reached = true;
      for (;;) fw::Thread::Sleep(5);
    } catch (...) {
      // Does not return when the exception in hand is the shutdown unwind; for another exception,
      // as in the failing thread below, it returns and the handler goes on.
      fw::Thread::RethrowShutdown();
      caughtAsFailure = true;
    }
  });
  auto failing = Start([&] {
    try {
      throw std::runtime_error("a damaged record");
    } catch (...) {
      fw::Thread::RethrowShutdown();
      otherHandled = true;
    }
  });
  // RunUntilIdle would not do here, since the paused thread loops for ever; the test turns the
  // event loop itself until both threads are where it needs them, for two seconds at most.
  const auto end = Clock::now() + std::chrono::seconds(2);
  while ((!reached || !failing->Finished()) && Clock::now() < end) fw::Thread::Sleep(5);
  ASSERT_TRUE(reached);
  EXPECT_TRUE(otherHandled);
  EXPECT_FALSE(destroyed);
  fw::testing::StopAllThreads();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(caughtAsFailure);
  EXPECT_TRUE(paused->Finished());
}

TEST(ThreadTest, RunTwiceStartsOnce) {
  int runs = 0;
  auto t = std::make_shared<FnThread>([&] { ++runs; });
  t->Run();
  t->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  t->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(2000));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(t->Finished());
}

TEST(ThreadTest, OutsideAThreadYieldPointIsNothingAndSleepRunsTheLoop) {
  fw::Thread::YieldPoint();
  EXPECT_EQ(fw::Thread::Current(), nullptr);
  fw::Timer timer;
  bool fired = false;
  timer.Action = [&] { fired = true; };
  timer.SetPeriod(1);
  timer.SetMode(fw::Timer::ModeSingle);
  fw::Thread::Sleep(20);
  EXPECT_TRUE(fired);
}

TEST(ThreadTest, RunUntilIdleGivesUpAfterItsTimeout) {
  bool stop = false;
  auto t = Start([&] {
    while (!stop) fw::Thread::Sleep(2);
  });
  EXPECT_FALSE(fw::Thread::RunUntilIdle(30));
  // Giving up leaves the thread alive, and it reads stop by reference, so it must be let out and
  // finished before this function returns.
  stop = true;
  EXPECT_TRUE(fw::Thread::RunUntilIdle(2000));
}

}  // namespace

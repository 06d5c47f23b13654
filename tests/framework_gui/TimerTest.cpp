/*
 * Checks when and how often a timer's Action runs: once, repeatedly, after a restart, and when the
 * timer is turned off or destroyed meanwhile. A test sets Action and period, turns the timer on
 * with SetMode and calls Pump, which runs the event loop that delivers the firings.
 */
#include "framework/core/Timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/Thread.h"

namespace {

// Runs the event loop for ms (we are on the main fiber).
void Pump(int ms) { fw::Thread::Sleep(ms); }

TEST(TimerTest, ModeSingleFiresOnceAndTurnsItselfOff) {
  fw::Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(2);
  t.SetMode(fw::Timer::ModeSingle);
  Pump(40);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(t.Mode(), fw::Timer::ModeOff);
}

TEST(TimerTest, ModeMultipleRepeatsUntilTurnedOff) {
  fw::Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(2);
  t.SetMode(fw::Timer::ModeMultiple);
  Pump(50);
  EXPECT_GE(fired, 4);
  t.SetMode(fw::Timer::ModeOff);
  int atStop = fired;
  Pump(20);
  EXPECT_EQ(fired, atStop);
}

TEST(TimerTest, ModeOffNeverFires) {
  fw::Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(1);
  Pump(10);
  t.SetMode(fw::Timer::ModeSingle);
  t.SetMode(fw::Timer::ModeOff);
  Pump(10);
  EXPECT_EQ(fired, 0);
}

TEST(TimerTest, ActionIsNeverReenteredAndADueFiringWaitsForIt) {
  fw::Timer t;
  int depth = 0, maxDepth = 0, fired = 0;
  t.Action = [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    ++fired;
    // Spans about twelve periods of 2 ms while depth is 1, so a firing let through here would
    // raise maxDepth to 2.
    if (fired == 1) Pump(25);  // a nested loop, as a modal dialog would run
    --depth;
  };
  t.SetPeriod(2);
  t.SetMode(fw::Timer::ModeMultiple);
  Pump(60);
  t.SetMode(fw::Timer::ModeOff);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_GE(fired, 2);  // the firings due during the first come after it
}

TEST(TimerTest, ActionMayDestroyItsTimer) {
  auto t = std::make_unique<fw::Timer>();
  int fired = 0;
  t->Action = [&] {
    ++fired;
    // Destroys the timer whose Action is running, so fired is counted first.
    t.reset();
  };
  t->SetPeriod(1);
  t->SetMode(fw::Timer::ModeMultiple);
  Pump(20);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(t, nullptr);
}

TEST(TimerTest, ResetRestartsThePeriod) {
  fw::Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(40);
  t.SetMode(fw::Timer::ModeSingle);
  // The pumps add up to 80 ms, twice the period, but Reset starts the 40 ms anew after each 20.
  for (int i = 0; i < 4; ++i) {
    Pump(20);
    t.Reset();  // keeps pushing the firing out
  }
  EXPECT_EQ(fired, 0);
  Pump(80);
  EXPECT_EQ(fired, 1);
}

}  // namespace

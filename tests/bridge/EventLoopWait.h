#pragma once
// Runs the event loop, and with it the bridge's notification timer, until
// done holds; false when ms pass first.
#include <chrono>
#include <functional>

#include "framework/core/Thread.h"

inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    fw::Thread::Sleep(10);
  }
  return true;
}

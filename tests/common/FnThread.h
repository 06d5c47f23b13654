#pragma once
// A cooperative thread that runs a function, for tests.
#include <functional>
#include <utility>

#include "framework/core/Thread.h"

class FnThread : public fw::Thread {
 public:
  explicit FnThread(std::function<void()> f) : f_(std::move(f)) {}

 protected:
  void Event_Run() override { f_(); }

 private:
  std::function<void()> f_;
};

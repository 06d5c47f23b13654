#pragma once
// A timer on the event loop. Mode 0 is off, 1 fires once, 2 fires every
// Period ms. It never re-enters its own Action: a firing due while Action
// runs (say, in a modal dialog) waits until Action returns.
#include <functional>
#include <memory>

namespace fw {

class Timer {
 public:
  static constexpr int ModeOff = 0;
  static constexpr int ModeSingle = 1;
  static constexpr int ModeMultiple = 2;

  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Mode() const { return mode_; }
  void SetMode(int mode);     // (re)starts the period when turned on
  int Period() const { return period_; }
  void SetPeriod(int ms);
  void Reset();               // restarts the current period

  std::function<void()> Action;

  struct Impl;

 private:
  void Fire();
  int mode_ = ModeOff;
  int period_ = 1000;
  bool inAction_ = false;
  bool pending_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw

/*
 * Runs a callback from the Qt event loop, once or repeatedly, without nesting it inside itself.
 * SetMode creates the QTimer on first use, and its timeout leads to Fire, which calls Action. A
 * timeout that arrives meanwhile only sets pending_, and Fire replays it through the event loop
 * afterwards.
 */
#include "framework/core/Timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace fw {

struct Timer::Impl {
  std::unique_ptr<QTimer> qt;
  // Fire and the queued replay hold their own reference, so both can still read it after the Timer
  // and impl_ are gone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

Timer::Timer() : impl_(std::make_unique<Impl>()) {}

Timer::~Timer() {
  *impl_->alive = false;
  if (!QCoreApplication::instance()) (void)impl_->qt.release();  // left to the process exit
}

namespace {
void Arm(QTimer& qt, int mode, int period) {
  if (mode == Timer::ModeOff) {
    qt.stop();
    return;
  }
  qt.setSingleShot(mode == Timer::ModeSingle);
  qt.setTimerType(period < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
  qt.start(std::max(period, 0));
}
}  // namespace

void Timer::SetMode(int mode) {
  if (mode != ModeOff && mode != ModeSingle && mode != ModeMultiple) mode = ModeOff;
  mode_ = mode;
  if (mode_ == ModeOff) pending_ = false;
  if (!impl_->qt) {
    if (mode_ == ModeOff || !QCoreApplication::instance()) return;
    impl_->qt = std::make_unique<QTimer>();
    QObject::connect(impl_->qt.get(), &QTimer::timeout, [this] { Fire(); });
  }
  Arm(*impl_->qt, mode_, period_);
}

void Timer::SetPeriod(int ms) {
  period_ = std::max(ms, 0);
  if (impl_->qt && mode_ != ModeOff) Arm(*impl_->qt, mode_, period_);
}

void Timer::Reset() {
  if (impl_->qt && mode_ != ModeOff) Arm(*impl_->qt, mode_, period_);
}

void Timer::Fire() {
  if (mode_ == ModeOff) return;
  if (inAction_) {
    // Due while Action runs (say, in a modal loop): fired once it returns.
    pending_ = true;
    return;
  }
  // Turned off before Action runs, so that Action can start the timer again with SetMode and that
  // mode stays.
  if (mode_ == ModeSingle) mode_ = ModeOff;
  auto alive = impl_->alive;
  auto action = Action;  // the timer may be destroyed by its own action
  inAction_ = true;
  try {
    if (action) action();
  } catch (const std::exception& e) {
    // Never let it unwind through the event loop.
    std::fprintf(stderr, "Unhandled exception in timer action: %s\n", e.what());
  }
  if (!*alive) return;
  inAction_ = false;
  // Several timeouts missed during one Action collapse into a single replay; SetMode(ModeOff)
  // inside Action cancels it.
  if (pending_) {
    pending_ = false;
    if (mode_ != ModeOff && impl_->qt)
      QTimer::singleShot(0, impl_->qt.get(), [this, alive] {
        if (*alive) Fire();
      });
  }
}

}  // namespace fw

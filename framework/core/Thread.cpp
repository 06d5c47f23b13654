#include "framework/core/Thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

#include "framework/core/Object.h"
#include "framework/core/Platform_p.h"
#include "framework/core/TestHooks.h"

namespace ctx = boost::context;

namespace fw {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(10);

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct Thread::Fiber {
  ctx::fiber self;    // the suspended thread while it is not running
  ctx::fiber caller;  // whoever resumed it: the event loop, or another thread's nested loop
  int64_t wakeAtMs = 0;
  bool active = false;  // running, or waiting further up the stack in a nested loop
  Ref<Thread> keep;     // the scheduler's hold until Event_Run returns
};

// Resumes threads from the event loop. A thread yields back to whichever
// context resumed it, so a thread resumed from inside another thread's
// modal loop returns there.
class ThreadScheduler {
 public:
  static ThreadScheduler& Get() {
    static auto* s = new ThreadScheduler;  // outlives every thread object, even static ones
    return *s;
  }

  void Start(Thread& t) {
    threads_.push_back(t.fiber_->keep);
    Schedule();
  }

  void Yield(Thread& t) {
    t.fiber_->caller = std::move(t.fiber_->caller).resume();
  }

  bool AnyAlive() const { return !threads_.empty(); }

  Clock::time_point sliceStart;
  Clock::time_point lastCheck;

  void StopAll() {
    timer_.reset();  // while the platform is still up
    // Unwinds each suspended stack while its thread object is still whole.
    auto all = threads_;
    threads_.clear();
    for (auto& t : all) {
      if (t->fiber_->active) continue;
      t->fiber_->self = ctx::fiber();
      t->state_ = Thread::State::Finished;
      t->fiber_->keep.reset();
    }
  }

 private:
  void EnsureTimer() {
    if (timer_ || !QCoreApplication::instance()) return;
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
  }

  // Arms the timer for the next ready or waking thread.
  void Schedule() {
    EnsureTimer();
    if (!timer_) return;
    int64_t now = NowMs();
    int64_t next = -1;
    for (auto& t : threads_) {
      if (t->fiber_->active) continue;
      int64_t due = std::max<int64_t>(0, t->fiber_->wakeAtMs - now);
      if (next < 0 || due < next) next = due;
    }
    if (next < 0) {
      timer_->stop();
      return;
    }
    if (!timer_->isActive() || timer_->remainingTime() > next) timer_->start(static_cast<int>(next));
  }

  void Tick() {
    auto snapshot = threads_;
    for (auto& t : snapshot) {
      if (t->state_ != Thread::State::Running || t->fiber_->active) continue;
      if (t->fiber_->wakeAtMs > NowMs()) continue;
      Resume(*t);
    }
    threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                  [](const Ref<Thread>& t) { return t->state_ == Thread::State::Finished; }),
                   threads_.end());
    Schedule();
  }

  void Resume(Thread& t) {
    Thread* prev = Thread::current_;
    auto prevSlice = sliceStart;
    Thread::current_ = &t;
    sliceStart = lastCheck = Clock::now();
    Thread::yieldCounter_ = 0;
    Thread::yieldCheckEvery_ = 1;
    t.fiber_->active = true;
    // Keep the others scheduled: this thread may run a nested loop (a modal
    // dialog) on its stack, and the others must go on inside it.
    Schedule();
    t.fiber_->self = std::move(t.fiber_->self).resume();
    t.fiber_->active = false;
    Thread::current_ = prev;
    sliceStart = prevSlice;
    if (!t.fiber_->self) {
      t.state_ = Thread::State::Finished;
      // Released here, on the resumer's stack, never on the finished one.
      Ref<Thread> hold = std::move(t.fiber_->keep);
      threads_.erase(std::remove(threads_.begin(), threads_.end(), hold), threads_.end());
    }
  }

  std::vector<Ref<Thread>> threads_;
  std::unique_ptr<QTimer> timer_;
};

Thread::Thread() = default;
Thread::~Thread() = default;

void Thread::Run() {
  if (state_ != State::NotStarted) return;
  Ref<Thread> self = shared_from_this();  // throws when not owned by a Ref
  fiber_ = std::make_unique<Fiber>();
  fiber_->keep = self;
  Thread* t = this;
  fiber_->self = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(std::max<size_t>(StackSize, 64 * 1024)),
                            [t](ctx::fiber&& caller) {
                              t->fiber_->caller = std::move(caller);
                              try {
                                t->Event_Run();
                              } catch (const ctx::detail::forced_unwind&) {
                                throw;
                              } catch (const std::exception& e) {
                                std::fprintf(stderr, "Unhandled exception in thread (%s): %s\n", typeid(e).name(), e.what());
                              } catch (...) {
                                std::fprintf(stderr, "Unhandled exception in thread\n");
                              }
                              return std::move(t->fiber_->caller);
                            });
  state_ = State::Running;
  ThreadScheduler::Get().Start(*this);
}

void Thread::YieldSlow() {
  yieldCounter_ = 0;
  // The clock is dear, so it is read only every yieldCheckEvery_ calls; the
  // interval doubles while calls are quick and drops back to 1 as soon as one
  // interval turns out slow (each resume starts again from 1).
  auto& s = ThreadScheduler::Get();
  auto now = Clock::now();
  auto sinceCheck = now - s.lastCheck;
  s.lastCheck = now;
  if (sinceCheck < std::chrono::microseconds(50)) {
    if (yieldCheckEvery_ < 4096) yieldCheckEvery_ *= 2;
  } else if (sinceCheck > std::chrono::milliseconds(2)) {
    yieldCheckEvery_ = 1;
  }
  if (now - s.sliceStart < kSlice) return;
  current_->fiber_->wakeAtMs = 0;
  s.Yield(*current_);
}

void Thread::Sleep(int ms) {
  auto& s = ThreadScheduler::Get();
  Thread* t = Thread::current_;
  if (!t) {
    if (!QCoreApplication::instance()) return;
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    internal::QuitEndsLoop ends([&loop] { loop.quit(); });
    loop.exec();
    return;
  }
  int64_t wake = NowMs() + std::max(ms, 0);
  do {
    t->fiber_->wakeAtMs = wake;
    s.Yield(*t);
  } while (NowMs() < wake);
  t->fiber_->wakeAtMs = 0;
}

Thread* Thread::Current() { return Thread::current_; }

void Thread::RethrowShutdown() {
  try {
    throw;
  } catch (const ctx::detail::forced_unwind&) {
    throw;
  } catch (...) {
  }
}

bool Thread::RunUntilIdle(int timeoutMs) {
  auto& s = ThreadScheduler::Get();
  if (!QCoreApplication::instance()) return !s.AnyAlive();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(std::max(timeoutMs, 0));
  while (s.AnyAlive() && Clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return !s.AnyAlive();
}

namespace internal {
void StopAllThreads() { ThreadScheduler::Get().StopAll(); }
}  // namespace internal

namespace testing {
void StopAllThreads() { internal::StopAllThreads(); }
}  // namespace testing

}  // namespace fw

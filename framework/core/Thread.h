#pragma once
// Cooperative threads: each runs Event_Run on its own stack as a fiber on the
// GUI thread, resumed by the event loop. A thread gives up the processor only
// at YieldPoint() (when its time slice of about 10 ms is used up), Sleep()
// and modal calls, so threads share globals and touch windows without locks.
#include <cstdint>
#include <memory>

namespace fw {

class Thread : public std::enable_shared_from_this<Thread> {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread; it must be owned by a Ref (make_shared). The
  // scheduler keeps it alive until Event_Run returns.
  void Run();
  bool IsRunning() const { return state_ == State::Running; }
  bool Finished() const { return state_ == State::Finished; }

  // Switches to the event loop when the running thread's slice is used up;
  // costs a counter test otherwise. Does nothing outside a thread.
  static void YieldPoint() {
    if (current_ && ++yieldCounter_ >= yieldCheckEvery_) YieldSlow();
  }
  // Lets the event loop (and other threads) run for at least ms milliseconds.
  // Outside a thread it runs the event loop for that long.
  static void Sleep(int ms);
  // The running thread, or nullptr on the main fiber.
  static Thread* Current();

  // At the end of the runtime every paused thread is unwound by an exception
  // of the scheduler's own, which must pass every handler on its stack. A
  // catch (...) calls this first: it rethrows that unwind, and returns for
  // any other exception.
  static void RethrowShutdown();

  size_t StackSize = 1024 * 1024;

  // Runs the event loop until every started thread has ended or timeoutMs
  // passes; true when all ended. For tests and shutdown.
  static bool RunUntilIdle(int timeoutMs = 30000);

 protected:
  virtual void Event_Run() = 0;

 private:
  friend class ThreadScheduler;
  enum class State { NotStarted, Running, Finished };
  // The yield point's fast path: the running thread, and a call counter that
  // decides when the clock is read.
  static inline Thread* current_ = nullptr;
  static inline uint32_t yieldCounter_ = 0;
  static inline uint32_t yieldCheckEvery_ = 1;
  static void YieldSlow();
  State state_ = State::NotStarted;
  struct Fiber;
  std::unique_ptr<Fiber> fiber_;
};

}  // namespace fw

#include "mobiledevice/Subscription.h"

#include <system_error>

#include <utility>
#include <vector>

namespace {

// The deliveries running on this thread, innermost first: Close must not
// wait for a callback that is its own caller. Trivially destructible, so
// nothing is left to run for a thread at exit or at dlclose.
struct Frame {
  const Subscription* subscription;
  Frame* outer;
};
thread_local Frame* innermost = nullptr;

int FramesOf(const Subscription* subscription) {
  int n = 0;
  for (Frame* f = innermost; f; f = f->outer)
    if (f->subscription == subscription) ++n;
  return n;
}

// Own threads that closed their own subscription from inside its callback
// cannot join themselves; the next Close or subscription joins them.
// Never destroyed: a joinable std::thread must not meet its destructor.
std::mutex& GraveyardMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::thread>& Graveyard() {
  static auto* g = new std::vector<std::thread>;
  return *g;
}
void Bury(std::thread t) {
  std::lock_guard<std::mutex> lock(GraveyardMutex());
  Graveyard().push_back(std::move(t));
}
void JoinBuried() {
  std::vector<std::thread> ready;
  {
    std::lock_guard<std::mutex> lock(GraveyardMutex());
    auto& g = Graveyard();
    for (auto it = g.begin(); it != g.end();) {
      if (it->get_id() != std::this_thread::get_id()) {
        ready.push_back(std::move(*it));
        it = g.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : ready) t.join();
}

}  // namespace

Subscription::Subscription(am_device_notification_callback callback, void* context)
    : callback_(callback), context_(context) {
  JoinBuried();
}

Subscription::~Subscription() {
  // Close has taken the thread already; this is only a guard.
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id())
      Bury(std::move(worker_));
    else
      worker_.join();
  }
}

void Subscription::Call(am_device* device, uint32_t msg) {
  Frame frame{this, innermost};
  innermost = &frame;
  const am_device_notification_callback_info info{device, msg};
  callback_(&info, context_);
  innermost = frame.outer;
}

void Subscription::Deliver(am_device* device, uint32_t msg) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    ++inFlight_;
  }
  Call(device, msg);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
  }
  idle_.notify_all();
}

void Subscription::Post(am_device* device, uint32_t msg, std::shared_ptr<void> hold) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return;
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([self = shared_from_this()] { self->Run(); });
    } catch (const std::exception&) {
      // No thread to be had: deliver here rather than lose the notice.
      lock.unlock();
      Deliver(device, msg);
      return;
    }
  }
  queue_.push_back(Notice{device, msg, std::move(hold)});
  wake_.notify_one();
}

void Subscription::Run() {
  for (;;) {
    Notice notice{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (closed_) return;
      notice = std::move(queue_.front());
      queue_.pop_front();
      ++inFlight_;
    }
    Call(notice.device, notice.msg);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --inFlight_;
    }
    idle_.notify_all();
    notice.hold.reset();  // may release the device: no lock of ours held
  }
}

void Subscription::Close() {
  std::deque<Notice> dropped;
  std::thread worker;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
    wake_.notify_all();
    const int mine = FramesOf(this);
    idle_.wait(lock, [&] { return inFlight_ <= mine; });
    worker = std::move(worker_);
  }
  dropped.clear();
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id())
      Bury(std::move(worker));
    else
      worker.join();
  }
  JoinBuried();
}

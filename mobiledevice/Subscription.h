#pragma once
// One subscriber to arrivals and departures. A notice is delivered on the
// calling thread (Deliver) or queued for the subscription's own thread
// (Post, started on first use). Once Close has returned no callback of it
// runs any more, bar the ones the closing thread is itself inside.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "mobiledevice/MobileDeviceAPI.h"

class Subscription : public std::enable_shared_from_this<Subscription> {
 public:
  // Create with std::make_shared (the own thread holds the subscription).
  Subscription(am_device_notification_callback callback, void* context);
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // Runs the callback now; the caller keeps device valid meanwhile.
  void Deliver(am_device* device, uint32_t msg);
  // Runs it later on the own thread; hold keeps device valid until then and
  // is dropped after the call (or when the notice is dropped).
  void Post(am_device* device, uint32_t msg, std::shared_ptr<void> hold);
  // Stops deliveries, drops queued ones, waits for those in flight on other
  // threads and joins the own thread. Call it holding no lock of a backend.
  void Close();

 private:
  struct Notice {
    am_device* device;
    uint32_t msg;
    std::shared_ptr<void> hold;
  };
  void Run();
  void Call(am_device* device, uint32_t msg);

  const am_device_notification_callback callback_;
  void* const context_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the own thread: a notice or the stop
  std::condition_variable idle_;  // Close: a callback finished
  std::deque<Notice> queue_;
  std::thread worker_;
  int inFlight_ = 0;
  bool closed_ = false;
};

#pragma once
// The tools' subscription to device arrivals and departures. The library
// calls back on a thread of its own; the callback only retains the device,
// queues the notice and wakes the main loop through WakeFd(), which then
// takes the notices and acts on them on its own thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "mobiledevice/MobileDeviceAPI.h"

class DeviceWatch {
 public:
  struct Notice {
    am_device* device;  // retained for the taker, who releases it
    uint32_t msg;       // ADNCI_MSG_CONNECTED or ADNCI_MSG_DISCONNECTED
  };

  DeviceWatch();
  // Unsubscribes and releases the devices of notices not taken.
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // True once subscribed (again calls are cheap).
  bool Subscribe();
  bool Subscribed() const { return subscription_ != nullptr; }
  // Readable while notices wait; -1 when the pipe could not be made.
  int WakeFd() const { return wake_[0]; }
  std::vector<Notice> Take();

 private:
  static void OnNotice(const am_device_notification_callback_info* info, void* context);

  am_device_notification* subscription_ = nullptr;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<Notice> queue_;
};

/*
 * Hands device notices from the library's callback to the thread that calls Take, through a locked
 * queue and a non-blocking pipe. OnNotice queues first and writes the wake byte after, while Take
 * drains the pipe first and empties the queue after. A notice that arrives in between can
 * therefore cause a wake-up with nothing to take, but is not left queued without one.
 */
#include "tools/DeviceWatch.h"

#include <fcntl.h>
#include <unistd.h>

DeviceWatch::DeviceWatch() {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

DeviceWatch::~DeviceWatch() {
  if (subscription_) AMDeviceNotificationUnsubscribe(subscription_);
  for (const Notice& notice : Take()) AMDeviceRelease(notice.device);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool DeviceWatch::Subscribe() {
  if (subscription_) return true;
  if (wake_[0] < 0) return false;
  am_device_notification* made = nullptr;
  if (AMDeviceNotificationSubscribe(&DeviceWatch::OnNotice, 0, 0, this, &made) != kAMDSuccess || !made) return false;
  subscription_ = made;
  return true;
}

std::vector<DeviceWatch::Notice> DeviceWatch::Take() {
  if (wake_[0] >= 0) {
    char drain[64];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Notice> taken;
  taken.swap(queue_);
  return taken;
}

void DeviceWatch::OnNotice(const am_device_notification_callback_info* info, void* context) {
  if (!info || !info->dev || !context) return;
  auto* watch = static_cast<DeviceWatch*>(context);
  am_device* device = AMDeviceRetain(info->dev);
  if (!device) return;
  {
    std::lock_guard<std::mutex> lock(watch->mutex_);
    watch->queue_.push_back(Notice{device, info->msg});
  }
  const char byte = 1;
  // A full pipe makes this write fail, which loses nothing: the bytes already in it keep the read
  // end readable.
  [[maybe_unused]] ssize_t n = ::write(watch->wake_[1], &byte, 1);
}

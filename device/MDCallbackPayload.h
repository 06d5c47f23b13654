#pragma once
// One device notification, carried from the library's callback (any thread)
// to the event loop. It holds its own reference to the device and a copy of
// the device's identity, never a view of the library's memory.
#include <cstdint>
#include <memory>
#include <string>

struct am_device;

class MDCallbackPayload {
 public:
  // The device the notification names, referenced for as long as the
  // payload (and whoever keeps payloadDevice) lives.
  std::shared_ptr<am_device> payloadDevice;
  // The device's unique identifier: two notifications name the same device
  // when these are equal.
  std::string payloadIdentity;
  // 1 the device arrived, 2 it left; anything else is ignored.
  int32_t payloadState = 0;
};

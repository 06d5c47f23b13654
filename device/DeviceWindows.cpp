#include "device/DeviceWindows.h"

namespace {
DeviceWindows* current = nullptr;
}

DeviceWindows* DeviceWindows::Current() { return current; }
void DeviceWindows::Register(DeviceWindows* windows) { current = windows; }
void DeviceWindows::Unregister(DeviceWindows* windows) {
  if (current == windows) current = nullptr;
}

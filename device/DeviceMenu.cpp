#include "device/DeviceMenu.h"

namespace {
DeviceMenu* gCurrent = nullptr;
}  // namespace

DeviceMenu* DeviceMenu::Current() { return gCurrent; }

void DeviceMenu::Register(DeviceMenu* menu) { gCurrent = menu; }

void DeviceMenu::Unregister(DeviceMenu* menu) {
  // A window going away never takes a newer window's registration with it.
  if (gCurrent == menu) gCurrent = nullptr;
}

/*
 * Holds one unowned pointer to the registered windows and sends message boxes and questions
 * through it.
 */
#include "device/DeviceWindows.h"

namespace {
DeviceWindows* current = nullptr;
}

DeviceWindows* DeviceWindows::Current() { return current; }
void DeviceWindows::Register(DeviceWindows* windows) { current = windows; }
void DeviceWindows::Unregister(DeviceWindows* windows) {
  // Windows already replaced by a later Register must not clear their successor.
  if (current == windows) current = nullptr;
}

void DeviceWindows::Message(const std::string& text) {
  if (current) current->ShowMessage(text);
}

bool DeviceWindows::Ask(const std::string& question, bool noIsDefault) {
  return current && current->AskYesNo(question, noIsDefault);
}

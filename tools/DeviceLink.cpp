/*
 * Brings a device connection up in steps that each need the one before: connect, pairing check,
 * session, and then the AFC service, which OpenFiles starts when it is first wanted. device_ is
 * set only once the session runs, so it also tells Close that there is a session to stop.
 */
#include "tools/DeviceLink.h"

#include <cstring>

DeviceLink::Result DeviceLink::Establish(am_device* device) {
  Close();
  if (!device) return Result::Failed;
  if (AMDeviceConnect(device) != kAMDSuccess) return Result::Failed;
  Result failure = Result::Failed;
  if (!AMDeviceIsPaired(device) || AMDeviceValidatePairing(device) != kAMDSuccess) {
    failure = Result::PairingRefused;
  } else {
    const int32_t rc = AMDeviceStartSession(device);
    if (rc == kAMDSuccess) {
      device_ = device;
      return Result::Established;
    }
    // The pairing can still be turned down at this step, after both checks passed, and is reported
    // like a failed check.
    if (rc == kAMDInvalidPairRecordError) failure = Result::PairingRefused;
  }
  // Close cannot do this, because device_ is still null here; only the connect has to be undone.
  AMDeviceDisconnect(device);
  return failure;
}

bool DeviceLink::OpenFiles() {
  if (afc_) return true;
  if (!device_) return false;
  am_service* service = nullptr;
  if (AMDeviceStartService(device_, "com.apple.afc", &service, nullptr) != kAMDSuccess || !service) return false;
  afc_connection* opened = nullptr;
  // The connection takes the service over, whatever it answers.
  if (AFCConnectionOpen(service, 0, &opened) != kAMDSuccess || !opened) return false;
  afc_ = opened;
  return true;
}

std::optional<std::string> DeviceLink::Model() {
  if (!OpenFiles()) return std::nullopt;
  afc_dictionary* info = nullptr;
  if (AFCDeviceInfoOpen(afc_, &info) != kAMDSuccess || !info) return std::nullopt;
  std::optional<std::string> model;
  const char* key = nullptr;
  const char* value = nullptr;
  while (AFCKeyValueRead(info, &key, &value) == kAMDSuccess && key) {
    if (value && std::strcmp(key, "Model") == 0) model = value;
  }
  AFCKeyValueClose(info);
  return model;
}

void DeviceLink::Close() {
  // AFC runs over the session, so it is closed first. The nulled pointers make a second Close,
  // such as the destructor's, do nothing.
  if (afc_) AFCConnectionClose(afc_);
  afc_ = nullptr;
  if (device_) {
    AMDeviceStopSession(device_);
    AMDeviceDisconnect(device_);
  }
  device_ = nullptr;
}

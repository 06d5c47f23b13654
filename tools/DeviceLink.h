#pragma once
// The file-transfer tool's connection to one device: connected, pairing
// checked and validated, a session started, and then, on demand, the AFC
// file service opened over it. The device reference itself stays with the
// caller.
#include <optional>
#include <string>

#include "mobiledevice/MobileDeviceAPI.h"

class DeviceLink {
 public:
  enum class Result { Established, PairingRefused, Failed };

  DeviceLink() = default;
  ~DeviceLink() { Close(); }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Connects to device (a link already up is closed first). On anything but
  // Established nothing stays open.
  Result Establish(am_device* device);
  bool IsEstablished() const { return device_ != nullptr; }
  // Opens the file service unless open already; false when it cannot.
  bool OpenFiles();
  // The open file service, or null.
  afc_connection* Files() const { return afc_; }
  // The device information's "Model" (the file service is opened for it);
  // nothing when it cannot be read.
  std::optional<std::string> Model();
  // Closes the file service and the session, and disconnects.
  void Close();

 private:
  am_device* device_ = nullptr;
  afc_connection* afc_ = nullptr;
};

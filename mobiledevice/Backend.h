#pragma once
// What stands behind the C functions: the folder backend or the one on
// libimobiledevice. Each answers only for handles it handed out (see
// HandleTable) and reports a NULL argument with kAFCInvalidArgument, a
// handle it does not hold with kAFCBadHandle, and a handle of a device that
// has left with kAMDNotConnectedError. Out parameters are cleared first by
// the caller. A handle that is closed or freed while its device is gone is
// still freed, and the call reports kAMDNotConnectedError.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mobiledevice/MobileDeviceAPI.h"

// Shared by a device and everything opened on it; false once it has left.
using Presence = std::shared_ptr<std::atomic<bool>>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Whether handle is a live subscription, device, service, connection or
  // dictionary of this backend.
  virtual bool Owns(const void* handle) = 0;

  virtual int32_t Subscribe(am_device_notification_callback callback, void* context,
                            am_device_notification** subscription) = 0;
  virtual int32_t Unsubscribe(am_device_notification* subscription) = 0;

  virtual am_device* Retain(am_device* device) = 0;
  virtual void Release(am_device* device) = 0;
  virtual size_t CopyDeviceIdentifier(am_device* device, char* buffer, size_t size) = 0;

  virtual int32_t Connect(am_device* device) = 0;
  virtual int32_t Disconnect(am_device* device) = 0;
  virtual int32_t IsPaired(am_device* device) = 0;
  virtual int32_t ValidatePairing(am_device* device) = 0;
  virtual int32_t StartSession(am_device* device) = 0;
  virtual int32_t StopSession(am_device* device) = 0;
  virtual int32_t StartService(am_device* device, const char* name, am_service** service) = 0;

  virtual int32_t ConnectionOpen(am_service* service, uint32_t ioTimeout, afc_connection** connection) = 0;
  virtual int32_t ConnectionClose(afc_connection* connection) = 0;
  virtual int32_t DeviceInfoOpen(afc_connection* connection, afc_dictionary** info) = 0;
  virtual int32_t FileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info) = 0;
  virtual int32_t KeyValueRead(afc_dictionary* info, const char** key, const char** value) = 0;
  virtual int32_t KeyValueClose(afc_dictionary* info) = 0;
  virtual int32_t FileRefOpen(afc_connection* connection, const char* path, uint64_t mode, uint64_t* ref) = 0;
  virtual int32_t FileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset, uint64_t whence) = 0;
  virtual int32_t FileRefRead(afc_connection* connection, uint64_t ref, void* buffer, uint32_t* length) = 0;
  virtual int32_t FileRefClose(afc_connection* connection, uint64_t ref) = 0;

  // The most one read delivers; larger requests are cut to it.
  static constexpr uint32_t kMaxRead = 64u << 20;
};

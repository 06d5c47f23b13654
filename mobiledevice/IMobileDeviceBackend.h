#pragma once
// The real devices: libimobiledevice over usbmuxd (USB connections only),
// lockdownd with its TLS session, and the AFC service. Arrivals, departures
// and pairings come on libusbmuxd's own thread and are handed to every
// subscriber there. Nothing here logs, and nothing of a pairing record
// leaves the function that reads it.
// One mutex guards the handle tables; each device and connection has its
// own lock for the calls that talk to the device, taken with the table
// mutex released.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include "mobiledevice/BackendBase.h"

// The objects behind the real backend's handles.
struct IMobileDeviceBackendObjects {
  using DeviceLink = std::shared_ptr<idevice_private>;  // freed by idevice_free
  struct Device {
    std::string identifier;
    Presence presence;
    int refs = 0;         // retains and notices in flight
    bool listed = false;  // attached as far as we know (kept by the table)
    std::mutex io;
    DeviceLink link;                        // set while connected
    lockdownd_client_t lockdown = nullptr;  // plain, from Connect until the session has started
    lockdownd_client_t session = nullptr;   // with the TLS session
    std::string productVersion;             // lockdownd's, read at Connect ("" when it gave none)
    ~Device();
    void CloseLocked();  // with io held
  };
  struct Service {
    Presence presence;
    uint64_t device;
    DeviceLink link;
    lockdownd_service_descriptor_t descriptor = nullptr;
    ~Service();
  };
  struct Connection {
    Presence presence;
    DeviceLink link;  // the AFC client talks through it
    std::mutex io;
    afc_client_t afc = nullptr;
    std::unordered_map<uint64_t, uint64_t> files;  // our reference -> AFC handle
    ~Connection();
  };
};

class IMobileDeviceBackend : public BackendBase<IMobileDeviceBackendObjects> {
 public:
  // Made on first use and never destroyed: nothing runs at dlclose.
  static IMobileDeviceBackend& Instance();
  static IMobileDeviceBackend* Existing();

  int32_t Subscribe(am_device_notification_callback callback, void* context,
                    am_device_notification** subscription) override;
  int32_t Unsubscribe(am_device_notification* subscription) override;
  void Release(am_device* device) override;
  int32_t Connect(am_device* device) override;
  int32_t Disconnect(am_device* device) override;
  int32_t IsPaired(am_device* device) override;
  int32_t ValidatePairing(am_device* device) override;
  int32_t StartSession(am_device* device) override;
  int32_t StopSession(am_device* device) override;
  int32_t StartService(am_device* device, const char* name, am_service** service) override;
  int32_t ConnectionOpen(am_service* service, uint32_t ioTimeout, afc_connection** connection) override;
  int32_t DeviceInfoOpen(afc_connection* connection, afc_dictionary** info) override;
  int32_t FileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info) override;
  int32_t FileRefOpen(afc_connection* connection, const char* path, uint64_t mode, uint64_t* ref) override;
  int32_t FileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset, uint64_t whence) override;
  int32_t FileRefRead(afc_connection* connection, uint64_t ref, void* buffer, uint32_t* length) override;
  int32_t FileRefClose(afc_connection* connection, uint64_t ref) override;

 private:
  IMobileDeviceBackend() = default;

  static void EventCallback(const idevice_event_t* event, void* self);
  void OnEvent(const idevice_event_t* event);
  void DropIfUnusedLocked(uint64_t device, std::vector<std::shared_ptr<void>>& freed);
  std::shared_ptr<Device> LiveDevice(am_device* device, int32_t& rc);
  std::shared_ptr<Connection> LiveConnection(afc_connection* connection, int32_t& rc);
  // With device.io held and the device connected.
  int32_t StartSessionLocked(Device& device);
  // The pairs of an AFC list (which stays the caller's to free).
  int32_t AddDictionary(const Presence& presence, char** list, afc_dictionary** info);

  std::map<std::string, uint64_t> attached_;  // identifier -> device, while subscribed
  bool eventsOn_ = false;                     // subscribed to libimobiledevice's events

  std::mutex eventsMutex_;  // orders turning the events on and off
};

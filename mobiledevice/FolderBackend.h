#pragma once
// A folder presented as one attached, paired device whose AFC root it is
// (the setting KESTROVA_FOLDER_DEVICE), for tests and the demo. Facts come
// from the folder's ".device-info" (see DeviceInfoFile). The device lives in
// generations: a detach ends one, and every handle from it then fails with
// kAMDNotConnectedError; the next attach is a new device handle.
// Shared state is guarded by one mutex, never held while a callback runs;
// reads of a file run under that file's own lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mobiledevice/BackendBase.h"

// The objects behind the folder backend's handles.
struct FolderBackendObjects {
  struct Device {
    std::string root;  // real path of the folder
    std::string identifier;
    Presence presence;
    int refs = 0;  // retains and notices in flight; the attachment is apart
    bool connected = false;
    bool session = false;
  };
  struct Service {
    std::string root;
    Presence presence;
    uint64_t device;
  };
  struct File {
    std::mutex mutex;
    int fd = -1;
    int64_t delivered = 0;
    ~File();
  };
  struct Connection {
    std::string root;
    Presence presence;
    std::unordered_map<uint64_t, std::shared_ptr<File>> files;
  };
};

class FolderBackend : public BackendBase<FolderBackendObjects> {
 public:
  // Made on first use and never destroyed: nothing runs at dlclose.
  static FolderBackend& Instance();
  // The instance when made already, else null.
  static FolderBackend* Existing();

  // The folder the setting names when it is an existing folder, else "".
  static std::string ConfiguredFolder();

  // Subscribes with folder as the device (a different folder or identity
  // than the attached device's starts a new generation).
  int32_t SubscribeTo(const std::string& folder, am_device_notification_callback callback, void* context,
                      am_device_notification** subscription);

  int32_t Subscribe(am_device_notification_callback callback, void* context,
                    am_device_notification** subscription) override;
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

  // The test controls (process-wide).
  void Attach();
  void Detach();
  void Fail(const char* step, int32_t code);
  void SetReadLimit(uint32_t n);
  void SetReadErrorAfter(int64_t bytes);
  void SetNotifyOnOwnThread(bool onOwnThread);

 private:
  struct Notice {
    std::shared_ptr<Subscription> subscription;
    uint64_t device;
    uint32_t msg;
    std::shared_ptr<void> hold;
  };

  FolderBackend() = default;

  // All *Locked members run with mutex_ held.
  int32_t FailureLocked(const char* step) const;
  void StartGenerationLocked(const std::string& root, const std::string& identifier);
  void EndGenerationLocked(std::vector<Notice>& notices);
  void AnnounceLocked(const std::shared_ptr<Subscription>& to, uint32_t msg, std::vector<Notice>& notices);
  // Sends collected notices: call with mutex_ released.
  void Send(std::vector<Notice>& notices);

  uint64_t current_ = 0;  // the attached device, 0 while detached
  std::string lastRoot_;  // the folder of the latest generation, for Attach

  std::map<std::string, int32_t> failures_;
  uint32_t readLimit_ = 0;
  int64_t readErrorAfter_ = -1;
  bool ownThread_ = true;
};

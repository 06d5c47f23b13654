// The C functions. Each finds the backend that handed out its handle and
// passes the call on; a subscription goes to the folder backend while the
// setting names a folder, else to the real one. Nothing unwinds into C: a
// failure to allocate is kAMDUndefinedError. Every call that may talk to a
// real device, or close what talked to one, runs under a SigpipeGuard (the
// folder backend writes to no socket, and is spared its system calls).
#pragma GCC visibility push(default)
#include "mobiledevice/MobileDeviceAPI.h"
#pragma GCC visibility pop

#include <optional>
#include <string>

#include "mobiledevice/FolderBackend.h"
#include "mobiledevice/IMobileDeviceBackend.h"
#include "mobiledevice/SigpipeGuard.h"

namespace {

// The backend holding handle, null when none does.
Backend* OwnerOf(const void* handle) {
  if (!handle) return nullptr;
  // Either Existing() may give null, so it is tested before Owns is asked. The folder backend is
  // asked first; the setting plays no part here, so a handle stays with its backend even if the
  // setting changes later.
  if (FolderBackend* folder = FolderBackend::Existing(); folder && folder->Owns(handle)) return folder;
  if (IMobileDeviceBackend* real = IMobileDeviceBackend::Existing(); real && real->Owns(handle)) return real;
  return nullptr;
}

// Holds SIGPIPE off while backend may write to a device's connection.
class SigpipeGuardFor {
 public:
  explicit SigpipeGuardFor(const Backend* backend) {
    if (backend && backend == IMobileDeviceBackend::Existing()) guard_.emplace();
  }

 private:
  // Optional because the choice falls at run time: when engaged, its destructor still restores the
  // signal mask at the end of the caller's scope.
  std::optional<SigpipeGuard> guard_;
};

// Turns any exception, not just a failed allocation, into a result code, since the callers are C
// functions.
template <class F>
int32_t Guarded(F f) {
  try {
    return f();
  } catch (...) {
    return kAMDUndefinedError;
  }
}

// The common path of the calls that take a handle and return a code: a null handle gives 10
// (kAFCInvalidArgument), one that neither backend owns gives 13 (kAFCBadHandle), and otherwise f's
// own result is passed through unchanged.
template <class F>
int32_t Dispatch(const void* handle, F f) {
  return Guarded([&]() -> int32_t {
    if (!handle) return kAFCInvalidArgument;
    Backend* backend = OwnerOf(handle);
    // Must be declared before f runs: it then lasts until f has returned or thrown, and is gone
    // before Guarded's handler is entered.
    const SigpipeGuardFor sigpipe(backend);
    return backend ? f(*backend) : kAFCBadHandle;
  });
}

// For the test controls, which carry no handle to look up and so go straight to the folder
// backend's instance. They return void, so an exception is dropped and the caller learns nothing
// of it.
template <class F>
void Control(F f) {
  try {
    f(FolderBackend::Instance());
  } catch (...) {
  }
}

}  // namespace

extern "C" {

int32_t AMDeviceNotificationSubscribe(am_device_notification_callback callback, uint32_t unused0, uint32_t unused1,
                                      void* context, am_device_notification** subscription) {
  // Tested before the write below, which needs a valid pointer. A null callback therefore leaves
  // *subscription as it was, while a non-zero unused0 or unused1 is refused after it has been set
  // to null.
  if (!callback || !subscription) return kAFCInvalidArgument;
  *subscription = nullptr;
  if (unused0 || unused1) return kAFCInvalidArgument;
  return Guarded([&] {
    // Read at each subscription, so a test can point it at its own folder.
    const std::string folder = FolderBackend::ConfiguredFolder();
    // No handle exists yet, so Dispatch cannot choose; the setting does. It is the only place
    // where the setting picks the backend: the calls that follow go by the handle's owner.
    if (!folder.empty()) return FolderBackend::Instance().SubscribeTo(folder, callback, context, subscription);
    const SigpipeGuard sigpipe;
    return IMobileDeviceBackend::Instance().Subscribe(callback, context, subscription);
  });
}

int32_t AMDeviceNotificationUnsubscribe(am_device_notification* subscription) {
  return Dispatch(subscription, [&](Backend& b) { return b.Unsubscribe(subscription); });
}

// Has no code to return, so null stands for a null or unknown handle and for an exception alike.
am_device* AMDeviceRetain(am_device* device) {
  try {
    Backend* backend = OwnerOf(device);
    return backend ? backend->Retain(device) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void AMDeviceRelease(am_device* device) {
  try {
    Backend* backend = OwnerOf(device);
    const SigpipeGuardFor sigpipe(backend);  // the last reference closes what is open
    if (backend) backend->Release(device);
  } catch (...) {
  }
}

// When no backend owns the device, or the backend throws, control falls through to the end: the
// buffer becomes an empty string, if it has room for the terminator, and the length is 0.
size_t AMDeviceCopyDeviceIdentifier(am_device* device, char* buffer, size_t size) {
  try {
    if (Backend* backend = OwnerOf(device)) return backend->CopyDeviceIdentifier(device, buffer, size);
  } catch (...) {
  }
  if (buffer && size) buffer[0] = '\0';
  return 0;
}

int32_t AMDeviceConnect(am_device* device) {
  return Dispatch(device, [&](Backend& b) { return b.Connect(device); });
}

int32_t AMDeviceDisconnect(am_device* device) {
  return Dispatch(device, [&](Backend& b) { return b.Disconnect(device); });
}

// Does not go through Dispatch, whose failure codes are non-zero: kAFCBadHandle (13) for an
// unknown device would read as "paired". Each failure here has to be 0.
int32_t AMDeviceIsPaired(am_device* device) {
  try {
    Backend* backend = OwnerOf(device);
    const SigpipeGuardFor sigpipe(backend);
    return backend ? backend->IsPaired(device) : 0;
  } catch (...) {
    return 0;
  }
}

int32_t AMDeviceValidatePairing(am_device* device) {
  return Dispatch(device, [&](Backend& b) { return b.ValidatePairing(device); });
}

int32_t AMDeviceStartSession(am_device* device) {
  return Dispatch(device, [&](Backend& b) { return b.StartSession(device); });
}

int32_t AMDeviceStopSession(am_device* device) {
  return Dispatch(device, [&](Backend& b) { return b.StopSession(device); });
}

// The out pointer is cleared before the handle is looked up, so it is null even when Dispatch
// never reaches a backend. The other opening calls below do the same. A null service is still
// passed on to the backend.
int32_t AMDeviceStartService(am_device* device, const char* serviceName, am_service** service, uint32_t* /*unused*/) {
  if (service) *service = nullptr;
  return Dispatch(device, [&](Backend& b) { return b.StartService(device, serviceName, service); });
}

int32_t AFCConnectionOpen(am_service* service, uint32_t ioTimeout, afc_connection** connection) {
  if (connection) *connection = nullptr;
  return Dispatch(service, [&](Backend& b) { return b.ConnectionOpen(service, ioTimeout, connection); });
}

int32_t AFCConnectionClose(afc_connection* connection) {
  return Dispatch(connection, [&](Backend& b) { return b.ConnectionClose(connection); });
}

int32_t AFCDeviceInfoOpen(afc_connection* connection, afc_dictionary** info) {
  if (info) *info = nullptr;
  return Dispatch(connection, [&](Backend& b) { return b.DeviceInfoOpen(connection, info); });
}

int32_t AFCFileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info) {
  if (info) *info = nullptr;
  return Dispatch(connection, [&](Backend& b) { return b.FileInfoOpen(connection, path, info); });
}

// Both are cleared first, so a failed read leaves the same two nulls as the end of the pairs; only
// the result code tells the two apart.
int32_t AFCKeyValueRead(afc_dictionary* info, const char** key, const char** value) {
  if (key) *key = nullptr;
  if (value) *value = nullptr;
  return Dispatch(info, [&](Backend& b) { return b.KeyValueRead(info, key, value); });
}

int32_t AFCKeyValueClose(afc_dictionary* info) {
  return Dispatch(info, [&](Backend& b) { return b.KeyValueClose(info); });
}

// 0 is never a reference handed out on success, so a caller can take it as "nothing open".
int32_t AFCFileRefOpen(afc_connection* connection, const char* path, uint64_t mode, uint64_t* ref) {
  if (ref) *ref = 0;
  return Dispatch(connection, [&](Backend& b) { return b.FileRefOpen(connection, path, mode, ref); });
}

int32_t AFCFileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset, uint64_t whence) {
  return Dispatch(connection, [&](Backend& b) { return b.FileRefSeek(connection, ref, offset, whence); });
}

int32_t AFCFileRefRead(afc_connection* connection, uint64_t ref, void* buffer, uint32_t* length) {
  // length is input as well as output, so it cannot be cleared up front like the other out
  // parameters; it is zeroed only after a failure. Asking for 4096 bytes on an unknown connection
  // returns 13 with *length 0. The null test must come first, as the failure path writes through
  // the pointer.
  if (!length) return kAFCInvalidArgument;
  const int32_t rc = Dispatch(connection, [&](Backend& b) { return b.FileRefRead(connection, ref, buffer, length); });
  if (rc != kAMDSuccess) *length = 0;
  return rc;
}

int32_t AFCFileRefClose(afc_connection* connection, uint64_t ref) {
  return Dispatch(connection, [&](Backend& b) { return b.FileRefClose(connection, ref); });
}

void KPFolderDeviceAttach(void) {
  Control([](FolderBackend& f) { f.Attach(); });
}

void KPFolderDeviceDetach(void) {
  Control([](FolderBackend& f) { f.Detach(); });
}

void KPFolderDeviceFail(const char* step, int32_t code) {
  Control([&](FolderBackend& f) { f.Fail(step, code); });
}

void KPFolderDeviceSetReadLimit(uint32_t n) {
  Control([&](FolderBackend& f) { f.SetReadLimit(n); });
}

void KPFolderDeviceSetReadErrorAfter(int64_t bytes) {
  Control([&](FolderBackend& f) { f.SetReadErrorAfter(bytes); });
}

// Any non-zero value counts as true, not just 1.
void KPFolderDeviceSetNotifyOnOwnThread(int onOwnThread) {
  Control([&](FolderBackend& f) { f.SetNotifyOnOwnThread(onOwnThread != 0); });
}

}  // extern "C"

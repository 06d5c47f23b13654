#include "mobiledevice/IMobileDeviceBackend.h"

#include <plist/plist.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <usbmuxd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "mobiledevice/SigpipeGuard.h"

namespace {

const char* const kLabel = "kestrova-photo";

std::atomic<IMobileDeviceBackend*> instance{nullptr};

// Inside libusbmuxd's event callback on this thread: the events cannot be
// turned off (that joins this very thread) from here.
thread_local int eventDepth = 0;

// libimobiledevice's failures as ours: the common kinds by name, the rest
// as 3000 + n (device), 1000 + n (lockdownd), 2000 + n (AFC).
int32_t FromDevice(idevice_error_t e) {
  switch (e) {
    case IDEVICE_E_SUCCESS: return kAMDSuccess;
    case IDEVICE_E_NO_DEVICE: return kAMDNotConnectedError;
    case IDEVICE_E_INVALID_ARG: return kAFCInvalidArgument;
    default: return 3000 - static_cast<int32_t>(e);
  }
}

int32_t FromLockdown(lockdownd_error_t e) {
  switch (e) {
    case LOCKDOWN_E_SUCCESS: return kAMDSuccess;
    case LOCKDOWN_E_INVALID_ARG: return kAFCInvalidArgument;
    case LOCKDOWN_E_MUX_ERROR: return kAMDNotConnectedError;
    // Each asks the user for something else: unlock, tap "Trust", pair again.
    case LOCKDOWN_E_PASSWORD_PROTECTED: return kAMDPasswordProtectedError;
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING: return kAMDTrustPendingError;
    case LOCKDOWN_E_PAIRING_FAILED:
    case LOCKDOWN_E_INVALID_PAIR_RECORD:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_MISSING_HOST_ID:
    case LOCKDOWN_E_INVALID_CONF:  // a record without its host identity
    case LOCKDOWN_E_USER_DENIED_PAIRING: return kAMDInvalidPairRecordError;
    case LOCKDOWN_E_NO_RUNNING_SESSION:
    case LOCKDOWN_E_SESSION_INACTIVE: return kAMDSessionInactiveError;
    case LOCKDOWN_E_MISSING_SERVICE:
    case LOCKDOWN_E_INVALID_SERVICE:
    case LOCKDOWN_E_SERVICE_LIMIT:
    case LOCKDOWN_E_SERVICE_PROHIBITED: return kAMDServiceError;
    default: return 1000 - static_cast<int32_t>(e);
  }
}

int32_t FromAfc(afc_error_t e) {
  switch (e) {
    case AFC_E_SUCCESS: return kAMDSuccess;
    case AFC_E_OBJECT_NOT_FOUND: return kAFCNotFound;
    case AFC_E_INVALID_ARG: return kAFCInvalidArgument;
    case AFC_E_READ_ERROR: return kAFCReadError;
    case AFC_E_SERVICE_NOT_CONNECTED:
    case AFC_E_MUX_ERROR: return kAMDNotConnectedError;
    default: return 2000 + std::max(0, static_cast<int32_t>(e));
  }
}

// Whether usbmuxd holds a pairing record for the device. The record is
// wiped and freed here: none of it leaves this function.
bool HasPairRecord(const std::string& identifier) {
  char* data = nullptr;
  uint32_t size = 0;
  const int rc = usbmuxd_read_pair_record(identifier.c_str(), &data, &size);
  if (data) {
    explicit_bzero(data, size);
    ::free(data);
  }
  return rc == 0 && size > 0;
}

// lockdownd's "ProductVersion" ("" when it gives none).
std::string ProductVersion(lockdownd_client_t client) {
  plist_t value = nullptr;
  std::string version;
  if (lockdownd_get_value(client, nullptr, "ProductVersion", &value) == LOCKDOWN_E_SUCCESS && value &&
      plist_get_node_type(value) == PLIST_STRING) {
    char* text = nullptr;
    plist_get_string_val(value, &text);
    if (text) version = text;
    ::free(text);
  }
  if (value) plist_free(value);
  return version;
}

// Whether lockdownd still answers ValidatePair: only below iOS 7 (a later
// one answers it with an error). Later systems are validated by starting the
// session with the record, as libimobiledevice's own tools do.
bool AnswersValidatePair(const std::string& productVersion) {
  const char* text = productVersion.c_str();
  char* end = nullptr;
  const long major = std::strtol(text, &end, 10);
  return end != text && major >= 0 && major < 7;
}

// An AFC key/value list, freed on every way out.
struct AfcListFree {
  void operator()(char** list) const { afc_dictionary_free(list); }
};
using AfcList = std::unique_ptr<char*, AfcListFree>;

}  // namespace

IMobileDeviceBackendObjects::Device::~Device() { CloseLocked(); }

void IMobileDeviceBackendObjects::Device::CloseLocked() {
  if (session) lockdownd_client_free(session);  // ends the session first
  if (lockdown) lockdownd_client_free(lockdown);
  session = lockdown = nullptr;
  link.reset();
}

IMobileDeviceBackendObjects::Service::~Service() {
  if (descriptor) lockdownd_service_descriptor_free(descriptor);
}

IMobileDeviceBackendObjects::Connection::~Connection() {
  if (!afc) return;
  if (presence->load())
    for (const auto& [ours, theirs] : files) afc_file_close(afc, theirs);
  afc_client_free(afc);
}

IMobileDeviceBackend& IMobileDeviceBackend::Instance() {
  static IMobileDeviceBackend* made = [] {
    auto* backend = new IMobileDeviceBackend;
    instance.store(backend);
    return backend;
  }();
  return *made;
}

IMobileDeviceBackend* IMobileDeviceBackend::Existing() { return instance.load(); }

void IMobileDeviceBackend::DropIfUnusedLocked(uint64_t device, std::vector<std::shared_ptr<void>>& freed) {
  auto found = devices_.Find(device);
  if (!found || found->refs > 0 || found->listed) return;
  freed.push_back(devices_.Take(device));
  for (auto& s : services_.TakeIf([device](const Service& s) { return s.device == device; }))
    freed.push_back(std::move(s));
}

// --- Notifications -----------------------------------------------------------------

void IMobileDeviceBackend::EventCallback(const idevice_event_t* event, void* self) {
  // libusbmuxd may cancel its thread when the events are turned off: not
  // while we, or a subscriber, are in the middle of something.
  int oldState = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
  // A departure may free the last reference, and with it close a session.
  // The thread is libusbmuxd's, one for the process: started by our
  // subscription it holds SIGPIPE blocked already, started by the host's own
  // use of libusbmuxd it may not.
  SigpipeGuard sigpipe;
  ++eventDepth;
  try {
    static_cast<IMobileDeviceBackend*>(self)->OnEvent(event);
  } catch (...) {
    // Nothing may unwind into C; the notice is lost.
  }
  --eventDepth;
  pthread_setcancelstate(oldState, nullptr);
}

void IMobileDeviceBackend::OnEvent(const idevice_event_t* event) {
  if (!event || !event->udid || event->conn_type != CONNECTION_USBMUXD) return;
  uint32_t msg;
  if (event->event == IDEVICE_DEVICE_ADD || event->event == IDEVICE_DEVICE_PAIRED)
    msg = ADNCI_MSG_CONNECTED;
  else if (event->event == IDEVICE_DEVICE_REMOVE)
    msg = ADNCI_MSG_DISCONNECTED;
  else
    return;
  struct Notice {
    std::shared_ptr<Subscription> to;
    std::shared_ptr<void> hold;
  };
  std::vector<Notice> notices;
  std::vector<std::shared_ptr<void>> freed;
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!eventsOn_) return;
    const std::string identifier(event->udid);
    auto it = attached_.find(identifier);
    if (event->event == IDEVICE_DEVICE_PAIRED) {
      // usbmuxd lists a device while its Trust dialog is still open and
      // says so once the user has tapped it: now it can be connected.
      if (it == attached_.end()) return;
      number = it->second;
    } else if (msg == ADNCI_MSG_CONNECTED) {
      if (it != attached_.end()) return;
      auto device = std::make_shared<Device>();
      device->identifier = identifier;
      device->presence = std::make_shared<std::atomic<bool>>(true);
      device->listed = true;
      number = devices_.Add(std::move(device));
      attached_.emplace(identifier, number);
    } else {
      if (it == attached_.end()) return;
      number = it->second;
      attached_.erase(it);
      auto device = devices_.Find(number);
      device->presence->store(false);
      device->listed = false;
    }
    subscriptions_.ForEach([&](uint64_t, const std::shared_ptr<Subscription>& s) {
      notices.push_back(Notice{s, HoldLocked(number)});
    });
    DropIfUnusedLocked(number, freed);
  }
  for (Notice& n : notices) {
    n.to->Deliver(Handle<am_device>(number), msg);
    n.hold.reset();
  }
}

int32_t IMobileDeviceBackend::Subscribe(am_device_notification_callback callback, void* context,
                                        am_device_notification** subscription) {
  auto added = std::make_shared<Subscription>(callback, context);
  std::vector<std::pair<uint64_t, std::shared_ptr<void>>> present;
  const bool inEvent = eventDepth > 0;
  std::unique_lock<std::mutex> events(eventsMutex_, std::defer_lock);
  if (!inEvent) events.lock();
  uint64_t number;
  bool turnOn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inEvent && !eventsOn_) return kAMDUndefinedError;  // being turned off meanwhile
    number = subscriptions_.Add(added);
    *subscription = Handle<am_device_notification>(number);  // before any callback can run
    for (const auto& [identifier, device] : attached_) present.emplace_back(device, HoldLocked(device));
    turnOn = !eventsOn_;
    eventsOn_ = true;  // before subscribing: the first arrivals come at once
  }
  if (turnOn && idevice_event_subscribe(&EventCallback, this) != IDEVICE_E_SUCCESS) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      eventsOn_ = false;
      subscriptions_.Take(number);
    }
    *subscription = nullptr;
    added->Close();
    return kAMDUndefinedError;
  }
  if (events.owns_lock()) events.unlock();
  // Devices known already; on first use libusbmuxd announces them itself.
  for (auto& [device, hold] : present) {
    added->Deliver(Handle<am_device>(device), ADNCI_MSG_CONNECTED);
    hold.reset();
  }
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::Unsubscribe(am_device_notification* subscription) {
  if (const int32_t rc = BackendBase::Unsubscribe(subscription); rc != kAMDSuccess) return rc;
  if (eventDepth > 0) return kAMDSuccess;  // the events stay on; the next subscriber takes them
  std::lock_guard<std::mutex> events(eventsMutex_);
  std::vector<std::shared_ptr<void>> freed;
  bool turnOff = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (eventsOn_ && subscriptions_.Empty()) {
      eventsOn_ = false;
      turnOff = true;
      // Nothing tells of their departures any more, and a later subscription
      // announces them anew: the held ones count as gone, the rest go.
      for (const auto& [identifier, device] : attached_) {
        auto found = devices_.Find(device);
        found->presence->store(false);
        found->listed = false;
        DropIfUnusedLocked(device, freed);
      }
      attached_.clear();
    }
  }
  if (turnOff) idevice_event_unsubscribe();
  return kAMDSuccess;
}

// --- Devices -----------------------------------------------------------------------

void IMobileDeviceBackend::Release(am_device* device) {
  std::vector<std::shared_ptr<void>> freed;  // freed after the unlock: closing talks to the device
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = devices_.Find(device);
  if (!found) return;
  if (found->refs > 0) --found->refs;
  DropIfUnusedLocked(HandleTable<Device>::Number(device), freed);
}

std::shared_ptr<IMobileDeviceBackend::Device> IMobileDeviceBackend::LiveDevice(am_device* device, int32_t& rc) {
  std::lock_guard<std::mutex> lock(mutex_);
  return LiveDeviceLocked(device, rc);
}

int32_t IMobileDeviceBackend::Connect(am_device* device) {
  int32_t rc;
  auto found = LiveDevice(device, rc);
  if (!found) return rc;
  std::lock_guard<std::mutex> io(found->io);
  // lockdownd drops a connection left idle: one kept from an earlier connect
  // may be dead by now, so each connect opens its own.
  if (found->lockdown) lockdownd_client_free(found->lockdown);
  found->lockdown = nullptr;
  DeviceLink link = found->link;
  if (!link) {
    idevice_t raw = nullptr;
    rc = FromDevice(idevice_new_with_options(&raw, found->identifier.c_str(), IDEVICE_LOOKUP_USBMUX));
    if (rc != kAMDSuccess) return rc;
    link = DeviceLink(raw, [](idevice_t d) { idevice_free(d); });
  }
  lockdownd_client_t client = nullptr;
  rc = FromLockdown(lockdownd_client_new(link.get(), &client, kLabel));
  if (rc != kAMDSuccess) {
    if (!found->session) found->link.reset();  // not connected, then
    return rc;
  }
  found->link = std::move(link);
  found->lockdown = client;
  found->productVersion = ProductVersion(client);
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::Disconnect(am_device* device) {
  if (!device) return kAFCInvalidArgument;
  std::shared_ptr<Device> found;
  std::vector<std::shared_ptr<Service>> services;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    found = devices_.Find(device);
    if (!found) return kAFCBadHandle;
    const uint64_t number = HandleTable<Device>::Number(device);
    services = services_.TakeIf([number](const Service& s) { return s.device == number; });
  }
  {
    std::lock_guard<std::mutex> io(found->io);
    found->CloseLocked();
  }
  return found->presence->load() ? kAMDSuccess : kAMDNotConnectedError;
}

int32_t IMobileDeviceBackend::IsPaired(am_device* device) {
  int32_t rc;
  auto found = LiveDevice(device, rc);
  if (!found) return 0;
  {
    std::lock_guard<std::mutex> io(found->io);
    if (!found->link) return 0;
  }
  return HasPairRecord(found->identifier) ? 1 : 0;
}

int32_t IMobileDeviceBackend::ValidatePairing(am_device* device) {
  int32_t rc;
  auto found = LiveDevice(device, rc);
  if (!found) return rc;
  std::lock_guard<std::mutex> io(found->io);
  if (!found->link) return kAMDNotConnectedError;
  if (found->session) return kAMDSuccess;  // the device took the record already
  if (!AnswersValidatePair(found->productVersion)) return StartSessionLocked(*found);
  if (!found->lockdown) return kAMDNotConnectedError;
  return FromLockdown(lockdownd_validate_pair(found->lockdown, nullptr));
}

int32_t IMobileDeviceBackend::StartSession(am_device* device) {
  int32_t rc;
  auto found = LiveDevice(device, rc);
  if (!found) return rc;
  std::lock_guard<std::mutex> io(found->io);
  if (!found->link) return kAMDNotConnectedError;
  return StartSessionLocked(*found);
}

int32_t IMobileDeviceBackend::StartSessionLocked(Device& device) {
  if (device.session) return kAMDSuccess;
  // The handshake would pair a device this host has no record for (the
  // phone asks its user): pairing is not ours to start.
  if (!HasPairRecord(device.identifier)) return kAMDInvalidPairRecordError;
  lockdownd_client_t client = nullptr;
  const int32_t rc = FromLockdown(lockdownd_client_new_with_handshake(device.link.get(), &client, kLabel));
  if (rc != kAMDSuccess) return rc;
  device.session = client;
  // The plain connection has done its part; kept, it would only time out.
  if (device.lockdown) lockdownd_client_free(device.lockdown);
  device.lockdown = nullptr;
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::StopSession(am_device* device) {
  if (!device) return kAFCInvalidArgument;
  std::shared_ptr<Device> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    found = devices_.Find(device);
  }
  if (!found) return kAFCBadHandle;
  std::lock_guard<std::mutex> io(found->io);
  const bool had = found->session != nullptr;
  if (had) lockdownd_client_free(found->session);
  found->session = nullptr;
  if (!found->presence->load()) return kAMDNotConnectedError;
  return had ? kAMDSuccess : kAMDSessionInactiveError;
}

int32_t IMobileDeviceBackend::StartService(am_device* device, const char* name, am_service** service) {
  int32_t rc;
  auto found = LiveDevice(device, rc);
  if (!found) return rc;
  if (!name || !service) return kAFCInvalidArgument;
  auto started = std::make_shared<Service>();
  {
    std::lock_guard<std::mutex> io(found->io);
    if (!found->link) return kAMDNotConnectedError;
    if (!found->session) return kAMDSessionInactiveError;
    rc = FromLockdown(lockdownd_start_service(found->session, name, &started->descriptor));
    if (rc != kAMDSuccess) return rc;
    started->link = found->link;
  }
  started->presence = found->presence;
  started->device = HandleTable<Device>::Number(device);
  std::lock_guard<std::mutex> lock(mutex_);
  *service = Handle<am_service>(services_.Add(std::move(started)));
  return kAMDSuccess;
}

// --- AFC ---------------------------------------------------------------------------

std::shared_ptr<IMobileDeviceBackend::Connection> IMobileDeviceBackend::LiveConnection(afc_connection* connection,
                                                                                         int32_t& rc) {
  std::lock_guard<std::mutex> lock(mutex_);
  return LiveConnectionLocked(connection, rc);
}

int32_t IMobileDeviceBackend::ConnectionOpen(am_service* service, uint32_t /*ioTimeout*/,
                                             afc_connection** connection) {
  if (!service) return kAFCInvalidArgument;
  std::shared_ptr<Service> taken;  // ours from here on, whatever happens
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken = services_.Take(service);
  }
  if (!taken) return kAFCBadHandle;
  if (!connection) return kAFCInvalidArgument;
  if (!taken->presence->load()) return kAMDNotConnectedError;
  auto opened = std::make_shared<Connection>();
  opened->presence = taken->presence;
  opened->link = taken->link;
  const int32_t rc = FromAfc(afc_client_new(opened->link.get(), taken->descriptor, &opened->afc));
  if (rc != kAMDSuccess) return rc;
  std::lock_guard<std::mutex> lock(mutex_);
  *connection = Handle<afc_connection>(connections_.Add(std::move(opened)));
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::AddDictionary(const Presence& presence, char** list, afc_dictionary** info) {
  KeyValueList::Pairs pairs = KeyValueList::FromList(list);
  std::lock_guard<std::mutex> lock(mutex_);
  *info = AddDictionaryLocked(presence, std::move(pairs));
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::DeviceInfoOpen(afc_connection* connection, afc_dictionary** info) {
  int32_t rc;
  auto found = LiveConnection(connection, rc);
  if (!found) return rc;
  if (!info) return kAFCInvalidArgument;
  char** raw = nullptr;
  {
    std::lock_guard<std::mutex> io(found->io);
    rc = FromAfc(afc_get_device_info(found->afc, &raw));
  }
  const AfcList list(raw);
  return rc != kAMDSuccess ? rc : AddDictionary(found->presence, list.get(), info);
}

int32_t IMobileDeviceBackend::FileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info) {
  int32_t rc;
  auto found = LiveConnection(connection, rc);
  if (!found) return rc;
  if (!path || !info) return kAFCInvalidArgument;
  char** raw = nullptr;
  {
    std::lock_guard<std::mutex> io(found->io);
    rc = FromAfc(afc_get_file_info(found->afc, path, &raw));
  }
  const AfcList list(raw);
  return rc != kAMDSuccess ? rc : AddDictionary(found->presence, list.get(), info);
}

int32_t IMobileDeviceBackend::FileRefOpen(afc_connection* connection, const char* path, uint64_t mode,
                                          uint64_t* ref) {
  int32_t rc;
  auto found = LiveConnection(connection, rc);
  if (!found) return rc;
  if (!path || !ref || mode != 1) return kAFCInvalidArgument;
  std::lock_guard<std::mutex> io(found->io);
  uint64_t theirs = 0;
  rc = FromAfc(afc_file_open(found->afc, path, AFC_FOPEN_RDONLY, &theirs));
  if (rc != kAMDSuccess) return rc;
  const uint64_t ours = NextHandleNumber();
  found->files.emplace(ours, theirs);
  *ref = ours;
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::FileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset,
                                          uint64_t whence) {
  int32_t rc;
  auto found = LiveConnection(connection, rc);
  if (!found) return rc;
  std::lock_guard<std::mutex> io(found->io);
  auto it = found->files.find(ref);
  if (it == found->files.end()) return kAFCBadHandle;
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence > 2) return kAFCInvalidArgument;
  return FromAfc(afc_file_seek(found->afc, it->second, offset, kWhence[whence]));
}

int32_t IMobileDeviceBackend::FileRefRead(afc_connection* connection, uint64_t ref, void* buffer,
                                          uint32_t* length) {
  if (!length) return kAFCInvalidArgument;
  const uint32_t asked = std::min(*length, kMaxRead);
  *length = 0;
  int32_t rc;
  auto found = LiveConnection(connection, rc);
  if (!found) return rc;
  std::lock_guard<std::mutex> io(found->io);
  auto it = found->files.find(ref);
  if (it == found->files.end()) return kAFCBadHandle;
  if (!buffer) return kAFCInvalidArgument;
  if (asked == 0) return kAMDSuccess;
  uint32_t got = 0;
  rc = FromAfc(afc_file_read(found->afc, it->second, static_cast<char*>(buffer), asked, &got));
  if (rc != kAMDSuccess) return rc;
  *length = std::min(got, asked);
  return kAMDSuccess;
}

int32_t IMobileDeviceBackend::FileRefClose(afc_connection* connection, uint64_t ref) {
  if (!connection) return kAFCInvalidArgument;
  std::shared_ptr<Connection> found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    found = connections_.Find(connection);
  }
  if (!found) return kAFCBadHandle;
  const bool present = found->presence->load();
  std::lock_guard<std::mutex> io(found->io);
  auto it = found->files.find(ref);
  if (it == found->files.end()) return present ? kAFCBadHandle : kAMDNotConnectedError;
  const uint64_t theirs = it->second;
  found->files.erase(it);
  if (!present) return kAMDNotConnectedError;
  return FromAfc(afc_file_close(found->afc, theirs));
}

/*
 * Answers the device, session and file calls from a local folder. A client subscribes, receives
 * the device handle in a notice, then has to connect, start a session, start the service and open
 * a connection before it can open files; each step checks the state the earlier one left. current_
 * names the attached device, and one presence flag, shared by that device and what is opened on
 * it, makes them all report the departure after a detach. Notices are collected under mutex_ and
 * sent once it is released.
 */
#include "mobiledevice/FolderBackend.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "mobiledevice/DeviceInfoFile.h"
#include "mobiledevice/FolderPath.h"

namespace {

const char* const kDefaultModel = "iPhone";
const char* const kDefaultIdentifier = "folder-device";

// Stored once by Instance, so that Existing can look without creating a backend. Atomic because it
// is read without mutex_.
std::atomic<FolderBackend*> instance{nullptr};

// realpath of folder when it is a folder, else "".
std::string RealFolder(const std::string& folder) {
  if (folder.empty()) return std::string();
  // Resolving links and relative parts gives one folder one spelling, which the comparison of
  // roots in SubscribeTo relies on. With a null buffer realpath allocates the result, so it is
  // copied and then freed.
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return std::string();
  std::string result(real);
  ::free(real);
  struct stat st;
  if (::stat(result.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return result;
}

// The value is read from the file here, but a device keeps the one it was started with;
// SubscribeTo compares the two to notice a changed identity.
std::string Identifier(const std::string& root) {
  return DeviceInfoFile::Get(DeviceInfoFile::Read(root), "UniqueDeviceID", kDefaultIdentifier);
}

// Reads the file at each call, so an edited "Paired" counts from the next pairing check on,
// without a new attach. A missing key means paired.
bool Paired(const std::string& root) { return DeviceInfoFile::Flag(DeviceInfoFile::Read(root), "Paired", true); }

const char* FormatName(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "S_IFREG";
    case S_IFDIR: return "S_IFDIR";
    case S_IFLNK: return "S_IFLNK";
    case S_IFIFO: return "S_IFIFO";
    case S_IFCHR: return "S_IFCHR";
    case S_IFBLK: return "S_IFBLK";
    case S_IFSOCK: return "S_IFSOCK";
    default: return "S_IFMT";
  }
}

}  // namespace

// Runs when the last holder lets go. A read or seek under way holds its own shared_ptr, so a close
// from another thread cannot take the descriptor away from it. fd is still -1 when the open
// failed.
FolderBackendObjects::File::~File() {
  if (fd >= 0) ::close(fd);
}

FolderBackend& FolderBackend::Instance() {
  static FolderBackend* made = [] {
    auto* backend = new FolderBackend;
    instance.store(backend);
    return backend;
  }();
  return *made;
}

FolderBackend* FolderBackend::Existing() { return instance.load(); }

std::string FolderBackend::ConfiguredFolder() {
  const char* folder = ::getenv("KESTROVA_FOLDER_DEVICE");
  return folder ? RealFolder(folder) : std::string();
}

// --- State -------------------------------------------------------------------------

int32_t FolderBackend::FailureLocked(const char* step) const {
  auto it = failures_.find(step);
  // Fail never stores a code of 0, so 0 can stand for "no failure set" and callers can test the
  // result directly.
  return it == failures_.end() ? 0 : it->second;
}

// Callers make sure that current_ is 0 first. The new device starts with refs at 0, since the
// attachment itself is expressed by current_ and not counted.
void FolderBackend::StartGenerationLocked(const std::string& root, const std::string& identifier) {
  auto device = std::make_shared<Device>();
  device->root = root;
  device->identifier = identifier;
  device->presence = std::make_shared<std::atomic<bool>>(true);
  current_ = devices_.Add(std::move(device));
  lastRoot_ = root;
}

// Marks the attached device as gone, collects a disconnect notice for each subscription and
// detaches. Does nothing while detached, so a second Detach is harmless.
void FolderBackend::EndGenerationLocked(std::vector<Notice>& notices) {
  if (!current_) return;
  auto device = devices_.Find(current_);
  // Services, connections and dictionaries share this flag, so one store changes what all of them
  // report.
  device->presence->store(false);
  subscriptions_.ForEach([&](uint64_t, const std::shared_ptr<Subscription>& s) {
    AnnounceLocked(s, ADNCI_MSG_DISCONNECTED, notices);
  });
  const uint64_t gone = current_;
  // Has to come after the announcements: AnnounceLocked takes the device from current_ and drops
  // the notice when that is 0.
  current_ = 0;
  // The notices just collected count as references. With no subscription and no retain, refs is 0
  // and the device goes now; with one subscription it is 1, and the Release of that notice's hold
  // removes the device later.
  if (device->refs == 0) {
    devices_.Take(gone);
    services_.TakeIf([gone](const Service& s) { return s.device == gone; });
  }
}

// Each notice takes a reference through HoldLocked, so the handle stays valid until the notice is
// dropped. Dropping the last copy of a hold calls Release, which locks mutex_; callers therefore
// declare their notices outside the locked block.
void FolderBackend::AnnounceLocked(const std::shared_ptr<Subscription>& to, uint32_t msg,
                                   std::vector<Notice>& notices) {
  if (!current_) return;
  notices.push_back(Notice{to, current_, msg, HoldLocked(current_)});
}

void FolderBackend::Send(std::vector<Notice>& notices) {
  bool own;
  {
    // The flag is read once, so a whole batch goes out the same way. Neither a callback nor a hold
    // may run into a held mutex_, which is not recursive, hence the short scope.
    std::lock_guard<std::mutex> lock(mutex_);
    own = ownThread_;
  }
  for (Notice& n : notices) {
    if (own) {
      n.subscription->Post(Handle<am_device>(n.device), n.msg, std::move(n.hold));
    } else {
      n.subscription->Deliver(Handle<am_device>(n.device), n.msg);
      // Gives the reference back right after the callback returns instead of at the end of the
      // batch.
      n.hold.reset();
    }
  }
  notices.clear();
}

// --- Notifications -----------------------------------------------------------------

int32_t FolderBackend::Subscribe(am_device_notification_callback callback, void* context,
                                 am_device_notification** subscription) {
  return SubscribeTo(ConfiguredFolder(), callback, context, subscription);
}

int32_t FolderBackend::SubscribeTo(const std::string& folder, am_device_notification_callback callback,
                                   void* context, am_device_notification** subscription) {
  const std::string root = RealFolder(folder);
  if (root.empty()) return kAMDUndefinedError;
  // The file is read before the lock is taken, which keeps this file access out of the guarded
  // section.
  const std::string identifier = Identifier(root);
  auto added = std::make_shared<Subscription>(callback, context);
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_) {
      auto device = devices_.Find(current_);
      // The new subscription is not in the table yet, so it gets no disconnect notice for a device
      // it was never told about.
      if (device->root != root || device->identifier != identifier) EndGenerationLocked(notices);
    }
    if (!current_) StartGenerationLocked(root, identifier);
    *subscription = Handle<am_device_notification>(subscriptions_.Add(added));
    AnnounceLocked(added, ADNCI_MSG_CONNECTED, notices);
  }
  Send(notices);
  return kAMDSuccess;
}

void FolderBackend::Attach() {
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!current_) {
      std::string root = ConfiguredFolder();
      // The configured folder wins; the last root serves devices that came from SubscribeTo with
      // no setting present. It is resolved again because the folder may have vanished since.
      if (root.empty()) root = RealFolder(lastRoot_);
      if (root.empty()) return;
      StartGenerationLocked(root, Identifier(root));
    }
    // Also reached when a device is attached already: no new generation starts then, but the
    // subscriptions are told of the current device again.
    subscriptions_.ForEach([&](uint64_t, const std::shared_ptr<Subscription>& s) {
      AnnounceLocked(s, ADNCI_MSG_CONNECTED, notices);
    });
  }
  Send(notices);
}

void FolderBackend::Detach() {
  std::vector<Notice> notices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EndGenerationLocked(notices);
  }
  Send(notices);
}

// --- Devices -----------------------------------------------------------------------

void FolderBackend::Release(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t number = HandleTable<Device>::Number(device);
  auto found = devices_.Find(number);
  if (!found) return;
  // The test keeps a surplus Release from driving the count below 0.
  if (found->refs > 0) --found->refs;
  // The attached device stays in the table even at 0 references. Once it is detached, the last
  // Release removes it together with the services nobody opened.
  if (found->refs == 0 && number != current_) {
    devices_.Take(number);
    services_.TakeIf([number](const Service& s) { return s.device == number; });
  }
}

int32_t FolderBackend::Connect(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveDeviceLocked(device, rc);
  if (!found) return rc;
  if (int32_t fail = FailureLocked("connect")) return fail;
  found->connected = true;
  return kAMDSuccess;
}

int32_t FolderBackend::Disconnect(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device) return kAFCInvalidArgument;
  // Uses Find and not LiveDeviceLocked, so that the state is also cleared for a device that has
  // left; the result then tells of the departure.
  auto found = devices_.Find(device);
  if (!found) return kAFCBadHandle;
  found->connected = found->session = false;
  const uint64_t number = HandleTable<Device>::Number(device);
  // Only services not yet turned into connections are dropped. Open connections are not touched
  // here.
  services_.TakeIf([number](const Service& s) { return s.device == number; });
  return found->presence->load() ? kAMDSuccess : kAMDNotConnectedError;
}

int32_t FolderBackend::IsPaired(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveDeviceLocked(device, rc);
  // The answer is yes or no, so a bad handle, a missing Connect and a set failure all give 0; the
  // code given to Fail for "paired" is not passed on.
  if (!found || !found->connected || FailureLocked("paired")) return 0;
  return Paired(found->root) ? 1 : 0;
}

int32_t FolderBackend::ValidatePairing(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveDeviceLocked(device, rc);
  if (!found) return rc;
  if (!found->connected) return kAMDNotConnectedError;
  if (int32_t fail = FailureLocked("validate")) return fail;
  return Paired(found->root) ? kAMDSuccess : kAMDInvalidPairRecordError;
}

int32_t FolderBackend::StartSession(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveDeviceLocked(device, rc);
  if (!found) return rc;
  // The same code stands for a device that has left and for one on which Connect has not
  // succeeded.
  if (!found->connected) return kAMDNotConnectedError;
  if (int32_t fail = FailureLocked("session")) return fail;
  if (!Paired(found->root)) return kAMDInvalidPairRecordError;
  found->session = true;
  return kAMDSuccess;
}

int32_t FolderBackend::StopSession(am_device* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device) return kAFCInvalidArgument;
  auto found = devices_.Find(device);
  if (!found) return kAFCBadHandle;
  // Remembered before clearing, so that a second stop reports kAMDSessionInactiveError.
  const bool had = found->session;
  found->session = false;
  if (!found->presence->load()) return kAMDNotConnectedError;
  return had ? kAMDSuccess : kAMDSessionInactiveError;
}

int32_t FolderBackend::StartService(am_device* device, const char* name, am_service** service) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveDeviceLocked(device, rc);
  if (!found) return rc;
  if (!name || !service) return kAFCInvalidArgument;
  if (!found->connected) return kAMDNotConnectedError;
  if (!found->session) return kAMDSessionInactiveError;
  if (int32_t fail = FailureLocked("service")) return fail;
  if (std::strcmp(name, "com.apple.afc") != 0) return kAMDServiceError;
  // The service carries its own root and shares the presence flag, and ConnectionOpen passes both
  // on, so a connection works without looking the device up again.
  auto started = std::make_shared<Service>(Service{found->root, found->presence, HandleTable<Device>::Number(device)});
  *service = Handle<am_service>(services_.Add(std::move(started)));
  return kAMDSuccess;
}

// --- AFC ---------------------------------------------------------------------------

int32_t FolderBackend::ConnectionOpen(am_service* service, uint32_t /*ioTimeout*/, afc_connection** connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!service) return kAFCInvalidArgument;
  auto taken = services_.Take(service);  // ours from here on, whatever happens
  if (!taken) return kAFCBadHandle;
  if (!connection) return kAFCInvalidArgument;
  if (!taken->presence->load()) return kAMDNotConnectedError;
  if (int32_t fail = FailureLocked("afc")) return fail;
  auto opened = std::make_shared<Connection>();
  opened->root = taken->root;
  opened->presence = taken->presence;
  *connection = Handle<afc_connection>(connections_.Add(std::move(opened)));
  return kAMDSuccess;
}

int32_t FolderBackend::DeviceInfoOpen(afc_connection* connection, afc_dictionary** info) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveConnectionLocked(connection, rc);
  if (!found) return rc;
  if (!info) return kAFCInvalidArgument;
  if (int32_t fail = FailureLocked("deviceinfo")) return fail;
  // A value in ".device-info" takes precedence over the real file system, which lets a test
  // pretend any capacity.
  const auto facts = DeviceInfoFile::Read(found->root);
  struct statvfs fs {};
  const bool haveFs = ::statvfs(found->root.c_str(), &fs) == 0;
  // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes give "4096000".
  const auto bytes = [](uint64_t blocks, uint64_t size) { return std::to_string(blocks * size); };
  KeyValueList::Pairs pairs{
      {"Model", DeviceInfoFile::Get(facts, "Model", kDefaultModel)},
      {"FSTotalBytes", DeviceInfoFile::Get(facts, "FSTotalBytes", haveFs ? bytes(fs.f_blocks, fs.f_frsize) : "0")},
      {"FSFreeBytes", DeviceInfoFile::Get(facts, "FSFreeBytes", haveFs ? bytes(fs.f_bavail, fs.f_frsize) : "0")},
      {"FSBlockSize", DeviceInfoFile::Get(facts, "FSBlockSize", haveFs ? std::to_string(fs.f_bsize) : "4096")},
  };
  *info = AddDictionaryLocked(found->presence, std::move(pairs));
  return kAMDSuccess;
}

int32_t FolderBackend::FileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveConnectionLocked(connection, rc);
  if (!found) return rc;
  if (!path || !info) return kAFCInvalidArgument;
  if (int32_t fail = FailureLocked("fileinfo")) return fail;
  FolderPath::Resolved resolved;
  struct stat st;
  // lstat on the joined path describes a link itself, so st_ifmt can be S_IFLNK; FileRefOpen, by
  // contrast, opens the real path.
  if (!FolderPath::Resolve(found->root, path, resolved) || ::lstat(resolved.joined.c_str(), &st) != 0)
    return kAFCNotFound;
  // Whole nanoseconds since the epoch: 2 s and 500 ns become 2000000500.
  const int64_t mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  KeyValueList::Pairs pairs{
      {"st_size", std::to_string(st.st_size)},   {"st_blocks", std::to_string(st.st_blocks)},
      {"st_nlink", std::to_string(st.st_nlink)}, {"st_ifmt", FormatName(st.st_mode)},
      {"st_mtime", std::to_string(mtime)},
  };
  *info = AddDictionaryLocked(found->presence, std::move(pairs));
  return kAMDSuccess;
}

int32_t FolderBackend::FileRefOpen(afc_connection* connection, const char* path, uint64_t mode, uint64_t* ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t rc;
  auto found = LiveConnectionLocked(connection, rc);
  if (!found) return rc;
  if (!path || !ref || mode != 1) return kAFCInvalidArgument;
  if (int32_t fail = FailureLocked("open")) return fail;
  FolderPath::Resolved resolved;
  if (!FolderPath::Resolve(found->root, path, resolved)) return kAFCNotFound;
  // O_NONBLOCK: a FIFO or device must be refused, not waited on.
  auto file = std::make_shared<File>();
  file->fd = ::open(resolved.real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  // On a refusal the File destructor closes a descriptor that was opened. The type is checked on
  // the descriptor, so it concerns the very file that would be read.
  if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return kAFCNotFound;
  const uint64_t number = NextHandleNumber();
  // The ref is stored in this connection only, so another connection answers it with
  // kAFCBadHandle.
  found->files.emplace(number, std::move(file));
  *ref = number;
  return kAMDSuccess;
}

int32_t FolderBackend::FileRefSeek(afc_connection* connection, uint64_t ref, int64_t offset, uint64_t whence) {
  // The file is copied out under mutex_ and used under its own lock, so slow file access does not
  // hold up other calls.
  std::shared_ptr<File> file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t rc;
    auto found = LiveConnectionLocked(connection, rc);
    if (!found) return rc;
    auto it = found->files.find(ref);
    if (it == found->files.end()) return kAFCBadHandle;
    // Also guards the index into kWhence below, which has three entries.
    if (whence > 2) return kAFCInvalidArgument;
    if (int32_t fail = FailureLocked("seek")) return fail;
    file = it->second;
  }
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  std::lock_guard<std::mutex> lock(file->mutex);
  // EINVAL arises, for example, when the resulting position would be negative.
  if (::lseek(file->fd, static_cast<off_t>(offset), kWhence[whence]) < 0)
    return errno == EINVAL ? kAFCInvalidArgument : kAFCReadError;
  return kAMDSuccess;
}

int32_t FolderBackend::FileRefRead(afc_connection* connection, uint64_t ref, void* buffer, uint32_t* length) {
  std::shared_ptr<File> file;
  uint32_t limit;
  int64_t errorAfter;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!length) return kAFCInvalidArgument;
    // Saved before the out value is zeroed, so every failure after that reports 0 bytes.
    const uint32_t asked = *length;
    *length = 0;
    int32_t rc;
    auto found = LiveConnectionLocked(connection, rc);
    if (!found) return rc;
    auto it = found->files.find(ref);
    if (it == found->files.end()) return kAFCBadHandle;
    if (!buffer) return kAFCInvalidArgument;
    file = it->second;
    limit = std::min(asked, kMaxRead);
    // A readLimit_ of 0 means no extra limit.
    if (readLimit_) limit = std::min(limit, readLimit_);
    errorAfter = readErrorAfter_;
  }
  std::lock_guard<std::mutex> lock(file->mutex);
  if (errorAfter >= 0) {
    // delivered counts bytes over the life of the ref, and a seek does not reset it. With
    // errorAfter 10 and 6 bytes delivered, a request for 100 is cut to 4, and the next read fails.
    if (file->delivered >= errorAfter) return kAFCReadError;
    limit = static_cast<uint32_t>(std::min<int64_t>(limit, errorAfter - file->delivered));
  }
  auto* out = static_cast<char*>(buffer);
  uint32_t got = 0;
  // Fills the request as far as possible, so a count below the limit means the end of the file.
  while (got < limit) {
    const ssize_t n = ::read(file->fd, out + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kAFCReadError;
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  file->delivered += got;
  *length = got;
  return kAMDSuccess;
}

int32_t FolderBackend::FileRefClose(afc_connection* connection, uint64_t ref) {
  // Declared before the lock and so destroyed after it: the descriptor is closed with mutex_
  // released, or later still when a read holds the file.
  std::shared_ptr<File> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connection) return kAFCInvalidArgument;
  auto found = connections_.Find(connection);
  if (!found) return kAFCBadHandle;
  auto it = found->files.find(ref);
  // A departed device takes precedence over an unknown ref in what is reported.
  if (it == found->files.end()) return found->presence->load() ? kAFCBadHandle : kAMDNotConnectedError;
  taken = std::move(it->second);
  found->files.erase(it);
  return found->presence->load() ? kAMDSuccess : kAMDNotConnectedError;
}

// --- Test controls -----------------------------------------------------------------

void FolderBackend::Fail(const char* step, int32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null or empty step clears all failures, and a code of 0 clears one. Names match only as the
  // calls spell them, such as "connect" or "fileinfo".
  if (!step || !*step) {
    failures_.clear();
  } else if (code == 0) {
    failures_.erase(step);
  } else {
    failures_[step] = code;
  }
}

void FolderBackend::SetReadLimit(uint32_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  readLimit_ = n;
}

void FolderBackend::SetReadErrorAfter(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any negative value becomes -1, which turns the error off; 0 makes the first read fail.
  readErrorAfter_ = bytes < 0 ? -1 : bytes;
}

void FolderBackend::SetNotifyOnOwnThread(bool onOwnThread) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes effect with the next Send; a batch already being sent keeps its way.
  ownThread_ = onOwnThread;
}

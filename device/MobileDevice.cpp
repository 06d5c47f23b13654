#include "device/MobileDevice.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "device/CopyRoom.h"
#include "device/DeviceWindows.h"
#include "device/MDCallbackPayload.h"
#include "device/MDCallbackTimer.h"
#include "device/MobileDeviceLibrary.h"
#include "device/iPodSearch.h"
#include "framework/core/Application.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Exceptions.h"
#include "framework/core/RenameFile.h"
#include "framework/core/Thread.h"
#include "library/ByteText.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "mobiledevice/MobileDeviceAPI.h"

namespace MobileDevice {
namespace {

const std::string CR = "\r";

// --- The library's functions, by name -------------------------------------------------
using SubscribeFn = int32_t (*)(am_device_notification_callback, uint32_t, uint32_t, void*, am_device_notification**);
using UnsubscribeFn = int32_t (*)(am_device_notification*);
using RetainFn = am_device* (*)(am_device*);
using ReleaseFn = void (*)(am_device*);
using IdentifierFn = size_t (*)(am_device*, char*, size_t);
using DeviceFn = int32_t (*)(am_device*);
using StartServiceFn = int32_t (*)(am_device*, const char*, am_service**, uint32_t*);
using ConnectionOpenFn = int32_t (*)(am_service*, uint32_t, afc_connection**);
using ConnectionCloseFn = int32_t (*)(afc_connection*);
using DeviceInfoOpenFn = int32_t (*)(afc_connection*, afc_dictionary**);
using FileInfoOpenFn = int32_t (*)(afc_connection*, const char*, afc_dictionary**);
using KeyValueReadFn = int32_t (*)(afc_dictionary*, const char**, const char**);
using KeyValueCloseFn = int32_t (*)(afc_dictionary*);
using FileRefOpenFn = int32_t (*)(afc_connection*, const char*, uint64_t, uint64_t*);
using FileRefSeekFn = int32_t (*)(afc_connection*, uint64_t, int64_t, uint64_t);
using FileRefReadFn = int32_t (*)(afc_connection*, uint64_t, void*, uint32_t*);
using FileRefCloseFn = int32_t (*)(afc_connection*, uint64_t);

template <class F>
F Bind(const char* name) {
  return MobileDeviceLibrary::Bind<F>(name);
}

// --- State --------------------------------------------------------------------------
// Shared with the library's notification thread.
std::mutex queueMutex;
std::deque<MDCallbackPayload> callbackPayload;  // newest at the front
std::string watchedIdentity;                    // the current device's, for departures
std::atomic<uint64_t> departures{0};            // departures of the watched device seen

// Event loop only.
std::unique_ptr<MDCallbackTimer> callbackTimer;
am_device_notification* subscription = nullptr;
std::shared_ptr<am_device> currentDevice;
std::string currentIdentity;
afc_connection* afcConnection = nullptr;
bool deviceConnected = false;  // AMDeviceConnect succeeded and was not undone
bool sessionStarted = false;
bool listed = false;           // the device search listed this device
std::string lastRefusal;       // why the last getFile refused its copy

std::shared_ptr<am_device> Hold(am_device* device) {
  auto retain = Bind<RetainFn>("AMDeviceRetain");
  auto release = Bind<ReleaseFn>("AMDeviceRelease");
  return std::shared_ptr<am_device>(retain(device), [release](am_device* d) {
    if (d) release(d);
  });
}

std::string IdentityOf(am_device* device) {
  auto copy = Bind<IdentifierFn>("AMDeviceCopyDeviceIdentifier");
  char buffer[128] = {0};
  copy(device, buffer, sizeof buffer);
  return std::string(buffer);
}

void WatchIdentity(const std::string& identity) {
  std::lock_guard<std::mutex> lock(queueMutex);
  watchedIdentity = identity;
}

// Closes whatever is open on the current device: the file service, the
// session and the connection, newest first.
void CloseDevice() {
  if (afcConnection) {
    try {
      Bind<ConnectionCloseFn>("AFCConnectionClose")(afcConnection);
    } catch (const fw::FunctionNotFoundException&) {
    }
    afcConnection = nullptr;
  }
  if (currentDevice && sessionStarted) {
    try {
      Bind<DeviceFn>("AMDeviceStopSession")(currentDevice.get());
    } catch (const fw::FunctionNotFoundException&) {
    }
  }
  sessionStarted = false;
  if (currentDevice && deviceConnected) {
    try {
      Bind<DeviceFn>("AMDeviceDisconnect")(currentDevice.get());
    } catch (const fw::FunctionNotFoundException&) {
    }
  }
  deviceConnected = false;
}

// What the pairing notice asks of the user for a refused validation or
// session; nothing for a failure that is not the pairing's.
std::optional<PairingProblem> PairingProblemOf(int32_t code) {
  switch (code) {
    case kAMDInvalidPairRecordError: return PairingProblem::Refused;
    case kAMDPasswordProtectedError: return PairingProblem::Locked;
    case kAMDTrustPendingError: return PairingProblem::TrustPending;
    default: return std::nullopt;
  }
}

// Closes the device and shows the pairing notice until the user closes it.
void ShowPairingNotice(PairingProblem problem) {
  CloseDevice();
  Module1::DisableAllWindowsWin32();
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->ShowPairingFailure(problem);
  Module1::EnableAllWindowsWin32();
}

// The library calls this, on any thread: queue and hand over, nothing else.
void NotificationCallback(const am_device_notification_callback_info* info, void* /*context*/) {
  if (!info || !info->dev) return;
  try {
    MDCallbackPayload payload;
    payload.payloadDevice = Hold(info->dev);
    payload.payloadIdentity = IdentityOf(info->dev);
    payload.payloadState = static_cast<int32_t>(info->msg);
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      if (payload.payloadState == ADNCI_MSG_DISCONNECTED && !watchedIdentity.empty() &&
          payload.payloadIdentity == watchedIdentity)
        ++departures;
      callbackPayload.push_front(std::move(payload));
    }
    fw::PostToEventLoop([] {
      if (callbackTimer) callbackTimer->SetMode(fw::Timer::ModeSingle);
    });
  } catch (...) {
    // Nothing may leave a callback of the library's.
  }
}

// "###,###,###,###": digits grouped by threes, "0" for none.
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Reads the pairs of an open dictionary, handing each to store and logging
// it after prefix; the dictionary is closed on every way out.
bool ReadPairs(afc_dictionary* dict, const char* failure, const char* prefix, bool logEnd,
               void (*store)(const char*, const char*)) {
  auto read = Bind<KeyValueReadFn>("AFCKeyValueRead");
  auto close = Bind<KeyValueCloseFn>("AFCKeyValueClose");
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    const int32_t rc = read(dict, &key, &value);
    if (rc != 0) {
      Log(failure + std::to_string(rc) + CR);
      close(dict);
      return false;
    }
    if (!key || !value) {
      if (logEnd) Log(CR);
      close(dict);
      return true;
    }
    store(key, value);
    Log(prefix + std::string(key) + " = " + value + CR);
    fw::Thread::YieldPoint();
  }
}

double Val(const char* text) { return std::strtod(text, nullptr); }

// Lets the window and the other threads run between chunks of a copy.
void GiveATurn() {
  if (fw::Thread::Current()) {
    fw::Thread::YieldPoint();
  } else if (auto* app = fw::Application::Instance()) {
    app->DoEvents();
  }
}

void Remove(const fw::Ref<fw::FolderItem>& item) {
  if (item && item->Exists() && !item->Directory()) item->Delete();
}

// The files a pass copies: the device's path and the copy's name, those of
// PhotoData inside the copied folder of that name.
struct LibraryCopy {
  const char* remote;
  const char* local;
  bool inPhotoData;
};
constexpr LibraryCopy kLibraryCopies[] = {
    {"/Photos/Photo Database", "Photo Database", false},
    {"/iTunes_Control/iTunes/iTunesCDB", "iTunesCDB", false},
    {"/iTunes_Control/iTunes/iTunesDB", "iTunesDB", false},
    {"/PhotoData/Photos.sqlite", "Photos.sqlite", true},
    {"/PhotoData/Photos.sqlite-shm", "Photos.sqlite-shm", true},
    {"/PhotoData/Photos.sqlite-wal", "Photos.sqlite-wal", true},
    {"/PhotoData/Photos.sqlite.aside", "Photos.sqlite.aside", true},
    {"/PhotoData/PhotosAux.sqlite", "PhotosAux.sqlite", true},
    {"/PhotoData/Sync/assetsAlbumOrder", "assetsAlbumOrder", true},
};

// A partial copy goes on every way out but its rename, the end of the
// program unwinding a paused copy among them.
struct PartialCopy {
  fw::Ref<fw::FolderItem> item;
  ~PartialCopy() {
    if (item && item->Exists()) item->Delete();
  }
};

// The search lists the device once its copies are ready.
void ListWhenReady() {
  if (!databaseReady) return;
  Module1::FindiPod();
  listed = true;
}

}  // namespace

void DrainQueue();

std::shared_ptr<am_device> CurrentDevice() { return currentDevice; }
const std::string& CurrentDeviceIdentity() { return currentIdentity; }

void LoadAppDlls() {}

void Log(const std::string& text) {
  if (!displayiPhoneBuffer) return;
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->AppendToLog(text);
}

bool Register_Callback() {
  if (!callbackTimer) callbackTimer = std::make_unique<MDCallbackTimer>();
  currentDevice.reset();
  currentIdentity.clear();
  WatchIdentity("");
  if (subscription) return true;
  auto subscribe = Bind<SubscribeFn>("AMDeviceNotificationSubscribe");
  am_device_notification* handle = nullptr;
  if (subscribe(&NotificationCallback, 0, 0, nullptr, &handle) != 0) return false;
  subscription = handle;
  return true;
}

void Unregister_Callback() {
  if (subscription) {
    try {
      // Returns once no callback runs any more.
      Bind<UnsubscribeFn>("AMDeviceNotificationUnsubscribe")(subscription);
    } catch (const fw::FunctionNotFoundException&) {
    }
    subscription = nullptr;
  }
  CloseDevice();
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    callbackPayload.clear();
    watchedIdentity.clear();
  }
  currentDevice.reset();
  currentIdentity.clear();
  connected = databaseReady = false;
  listed = false;
  if (callbackTimer) callbackTimer->SetMode(fw::Timer::ModeOff);
}

void DrainNotifications() {
  try {
    DrainQueue();
  } catch (const fw::FunctionNotFoundException& e) {
    // The library lacks a function: the iPhone path ends here, iPods go on.
    Log(CR + "MobileDevice library: " + e.what() + CR);
    CloseDevice();
    connected = databaseReady = false;
  }
}

void DrainQueue() {
  for (;;) {
    MDCallbackPayload payload;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      if (callbackPayload.empty()) break;
      payload = std::move(callbackPayload.back());
      callbackPayload.pop_back();
    }
    bool handle = false;
    if (payload.payloadState == ADNCI_MSG_CONNECTED)
      handle = !connected;
    else if (payload.payloadState == ADNCI_MSG_DISCONNECTED)
      handle = !currentIdentity.empty() && payload.payloadIdentity == currentIdentity;
    if (handle) Callback_Trigger(payload);
    fw::Thread::YieldPoint();
  }
}

void Callback_Trigger(const MDCallbackPayload& payload) {
  if (payload.payloadState == ADNCI_MSG_CONNECTED) {
    // Whatever the last device left open goes before this one is opened.
    CloseDevice();
    currentDevice = payload.payloadDevice;
    currentIdentity = payload.payloadIdentity;
    WatchIdentity(currentIdentity);
    listed = false;
    if (Module1::NoiPodFoundWindowIsOpen)
      if (DeviceWindows* windows = DeviceWindows::Current()) windows->CloseNoDeviceWindow();
    connected = connect();
  } else if (payload.payloadState == ADNCI_MSG_DISCONNECTED) {
    Log("iPhone Disconnected." + CR);
    // Only a device this bridge had connected or listed was in the window.
    const bool shown = connected || databaseReady || listed;
    CloseDevice();
    connected = false;
    databaseReady = false;
    listed = false;
    currentDevice.reset();
    currentIdentity.clear();
    WatchIdentity("");
    if (shown)
      if (DeviceWindows* windows = DeviceWindows::Current()) windows->EraseInterface();
  }

  if (connected) {
    Log("Established." + CR);
    if (Open_AFC()) {
      getDatabase();
    } else {
      Log("iPhone Disconnected." + CR);
      CloseDevice();
      connected = false;
      databaseReady = false;
    }
  }
  ListWhenReady();
}

bool CopyLibraryAgain() {
  if (!connected || !afcConnection || Module1::BuildThreadRunning) return false;
  if (databaseReady && Module1::PhotoLibraryCopied()) return false;
  Log(CR + "Copying the photo library again." + CR);
  getDatabase();
  ListWhenReady();
  return true;
}

bool connect() {
  am_device* device = currentDevice.get();
  if (!device) return false;
  if (Bind<DeviceFn>("AMDeviceConnect")(device) != 0) {
    Log(CR + "Can't connect" + CR);
    return false;
  }
  deviceConnected = true;
  if (Bind<DeviceFn>("AMDeviceIsPaired")(device) == 0) {
    Log(CR + "Failed, Pairing Issue" + CR);
    ShowPairingNotice(PairingProblem::NotPaired);
    return false;
  }
  // A host that holds a record is still refused when the phone has revoked
  // its trust, shows its Trust dialog or is locked: each has its notice.
  const int32_t validated = Bind<DeviceFn>("AMDeviceValidatePairing")(device);
  if (validated != 0) {
    Log(CR + "Failed, Pairing NOT Valid" + CR);
    CloseDevice();
    if (auto problem = PairingProblemOf(validated)) ShowPairingNotice(*problem);
    return false;
  }
  const int32_t started = Bind<DeviceFn>("AMDeviceStartSession")(device);
  if (started != 0) {
    Log(CR + "Failed, Session NOT Started" + CR);
    CloseDevice();
    if (auto problem = PairingProblemOf(started)) ShowPairingNotice(*problem);
    return false;
  }
  sessionStarted = true;
  return true;
}

bool Open_AFC() {
  if (!currentDevice) return false;
  if (afcConnection) {
    Bind<ConnectionCloseFn>("AFCConnectionClose")(afcConnection);
    afcConnection = nullptr;
  }
  am_service* service = nullptr;
  uint32_t unused = 0;
  const int32_t started = Bind<StartServiceFn>("AMDeviceStartService")(currentDevice.get(), "com.apple.afc", &service,
                                                                       &unused);
  if (started != 0) {
    Log(CR + "Problem starting AFC: " + std::to_string(static_cast<uint32_t>(started)) + CR);
    return false;
  }
  afc_connection* connection = nullptr;
  const int32_t opened = Bind<ConnectionOpenFn>("AFCConnectionOpen")(service, 0, &connection);
  if (opened != 0) {
    Log(CR + "Problem with AFCConnectionOpen: " + std::to_string(static_cast<uint32_t>(opened)) + CR);
    return false;
  }
  afcConnection = connection;
  return GetDeviceInfo();
}

bool GetDeviceInfo() {
  // An earlier device's model never passes for this one's.
  ModelName.clear();
  if (!afcConnection) return false;
  afc_dictionary* dict = nullptr;
  const int32_t rc = Bind<DeviceInfoOpenFn>("AFCDeviceInfoOpen")(afcConnection, &dict);
  if (rc != 0) {
    Log("DeviceInfo Open failed: " + std::to_string(rc) + CR);
    return false;
  }
  return ReadPairs(dict, "DeviceInfo Read failed: ", "DeviceInfo: ", true, [](const char* key, const char* value) {
    if (fw::SameCaseBlind(key, "Model"))
      ModelName = value;
    else if (fw::SameCaseBlind(key, "FSTotalBytes"))
      FSTotalBytes = static_cast<uint64_t>(Val(value));
    else if (fw::SameCaseBlind(key, "FSFreeBytes"))
      FSFreeBytes = static_cast<uint64_t>(Val(value));
    else if (fw::SameCaseBlind(key, "FSBlockSize"))
      FSBlockSize = static_cast<uint32_t>(Val(value));
  });
}

bool GetFileInfo(const std::string& path) {
  // Facts of an earlier file never pass for this one's.
  currFileBlocks = 0;
  currFileSize = 0;
  currFileType.clear();
  if (!afcConnection) return false;
  afc_dictionary* dict = nullptr;
  const int32_t rc = Bind<FileInfoOpenFn>("AFCFileInfoOpen")(afcConnection, path.c_str(), &dict);
  if (rc != 0) {
    Log("FileInfo Open failed: " + std::to_string(rc) + CR);
    return false;
  }
  return ReadPairs(dict, "FileInfo Read failed: ", "FileInfo: ", false, [](const char* key, const char* value) {
    if (fw::SameCaseBlind(key, "st_blocks"))
      currFileBlocks = Val(value);
    else if (fw::SameCaseBlind(key, "st_size"))
      currFileSize = Val(value);
    else if (fw::SameCaseBlind(key, "st_ifmt")) {
      if (fw::SameCaseBlind(value, "S_IFREG")) currFileType = "file";
      if (fw::SameCaseBlind(value, "S_IFDIR")) currFileType = "dir";
    }
  });
}

bool getFile(const std::string& remote, const fw::FolderItem& local, bool showProgress) {
  Log(local.Name() + CR);
  if (!afcConnection) {
    Log("File Open failed" + CR + "Done." + CR + CR);
    return false;
  }
  const uint64_t generation = departures.load();
  uint64_t ref = 0;
  const int32_t opened = Bind<FileRefOpenFn>("AFCFileRefOpen")(afcConnection, remote.c_str(), 1, &ref);
  GetFileInfo(remote);
  lastRefusal.clear();
  auto folder = local.Parent();
  if (opened == 0 && ref != 0 && folder && !CopyRoom::HasRoomFor(*folder, static_cast<int64_t>(currFileSize))) {
    // Refused before a byte is written: a copy that will not fit would only
    // fill the folder (and with it, often, memory).
    Bind<FileRefCloseFn>("AFCFileRefClose")(afcConnection, ref);
    lastRefusal = CopyRoom::kNotCopied(local.Name(), ByteText::Size(static_cast<int64_t>(currFileSize)), *folder);
    Log(lastRefusal + CR + "Done." + CR + CR);
    return false;
  }
  DeviceWindows* windows = showProgress && currFileSize != 0 ? DeviceWindows::Current() : nullptr;
  if (windows) windows->ShowTransferProgress();
  bool copied = false;
  if (opened == 0 && ref != 0) {
    Log("File Reference: " + std::to_string(ref) + " = Opened." + CR);
    auto readFn = Bind<FileRefReadFn>("AFCFileRefRead");
    auto closeFn = Bind<FileRefCloseFn>("AFCFileRefClose");
    PartialCopy partial;
    auto out = folder ? fw::BinaryStream::CreateUnique(*folder, "." + local.Name() + "-", &partial.item) : nullptr;
    if (out) {
      std::vector<char> buffer(bufferSize);
      uint64_t total = 0;
      bool failed = false;
      for (;;) {
        uint32_t count = bufferSize;
        if (readFn(afcConnection, ref, buffer.data(), &count) != 0 || count > static_cast<uint32_t>(bufferSize)) {
          failed = true;
          break;
        }
        if (count == 0) break;
        out->Write(std::string(buffer.data(), count));
        total += count;
        // A full disk ends the copy at once, not at the end of the device's file.
        if (out->WriteError()) {
          failed = true;
          break;
        }
        if (windows) {
          const int maximum = windows->TransferProgressMaximum();
          windows->SetTransferProgress(static_cast<int>(static_cast<double>(total) / currFileSize * maximum));
        }
        GiveATurn();
        // A departure while the copy ran: what came is not the file. A quit
        // ends the copy too.
        if (departures.load() != generation || !afcConnection || fw::Runtime::Ending()) {
          failed = true;
          break;
        }
      }
      if (afcConnection) closeFn(afcConnection, ref);
      if (!out->Close()) failed = true;
      if (!failed && fw::RenameFile(*partial.item, local, false)) {
        partial.item = nullptr;
        copied = true;
        Log(local.Name() + " Saved ( " + Grouped(total) + " bytes )" + CR);
      } else {
        Log(local.Name() + " Copy failed after " + Grouped(total) + " bytes" + CR);
      }
    } else {
      closeFn(afcConnection, ref);
      Log(local.Name() + " could not be created" + CR);
    }
  } else {
    Log("File Open failed" + CR);
  }
  Log("Done." + CR + CR);
  return copied;
}

const std::string& LastCopyRefusal() { return lastRefusal; }

fw::MemoryBlock getBuffer(const std::string& remote, bool /*flag*/, int32_t offset, int32_t length) {
  if (!afcConnection || offset < 0 || length <= 0 || length > kSliceLimit) return fw::MemoryBlock(0);
  uint64_t ref = 0;
  Bind<FileRefOpenFn>("AFCFileRefOpen")(afcConnection, remote.c_str(), 1, &ref);
  auto closeFn = Bind<FileRefCloseFn>("AFCFileRefClose");
  const int32_t seek = ref ? Bind<FileRefSeekFn>("AFCFileRefSeek")(afcConnection, ref, int64_t{offset}, 0) : -1;
  fw::MemoryBlock block(0);
  if (seek == 0 && ref != 0) {
    Log("File Reference: " + std::to_string(ref) + " = Opened." + CR);
    block.SetSize(length);
    auto readFn = Bind<FileRefReadFn>("AFCFileRefRead");
    int64_t got = 0;
    // The service may deliver less than asked per read: read on until the
    // slice is whole, the file ends or a read fails.
    while (got < length) {
      uint32_t count = static_cast<uint32_t>(length - got);
      if (readFn(afcConnection, ref, block.Data() + got, &count) != 0 || count == 0 ||
          count > static_cast<uint32_t>(length - got))
        break;
      got += count;
    }
    block.SetSize(got);
    closeFn(afcConnection, ref);
    Log(" Read Done ( " + Grouped(static_cast<uint64_t>(got)) + " bytes )" + CR);
  } else {
    if (ref != 0) closeFn(afcConnection, ref);
    Log("File Open failed" + CR);
  }
  Log("Done." + CR + CR);
  return block;
}

void getDatabase() {
  databaseReady = false;
  PhotoLibraryIsSQL = false;
  copyRefused.clear();
  const uint64_t generation = departures.load();
  auto gone = [generation] { return departures.load() != generation || !afcConnection; };
  // What the loader tells of a refusal: the photo library's own, else the first.
  std::string firstRefusal, libraryRefusal;
  struct Told {
    std::string &first, &library;
    ~Told() { copyRefused = library.empty() ? first : library; }
  } told{firstRefusal, libraryRefusal};
  auto copy = [&](const std::string& remote, const fw::FolderItem& local) {
    const bool came = getFile(remote, local);
    if (!lastRefusal.empty()) {
      if (firstRefusal.empty()) firstRefusal = lastRefusal;
      if (local.Name() == "Photos.sqlite") libraryRefusal = lastRefusal;
    }
    return came;
  };

  // The private folder must hold the whole library, and the thumbnail file
  // the load fetches into it next: when the runtime folder (often a small
  // part of memory) has too little room and the cache folder has enough, the
  // working files go there from now on.
  int64_t need = 0;
  for (const LibraryCopy& c : kLibraryCopies)
    if (GetFileInfo(c.remote)) need += static_cast<int64_t>(currFileSize);
  if (GetFileInfo(SQLPhotoLibraryReader::kThumbnailFile)) need += static_cast<int64_t>(currFileSize);
  if (gone()) return;
  if (auto temporary = fw::SpecialFolder::Temporary(); temporary && !CopyRoom::HasRoomFor(*temporary, need))
    if (auto cache = fw::SpecialFolder::CacheTemporary();
        cache && cache->NativePath() != temporary->NativePath() && CopyRoom::HasRoomFor(*cache, need)) {
      Log("The library (" + ByteText::Size(need) + ") does not fit in " + temporary->NativePath() +
          "; it is copied into " + cache->NativePath() + CR);
      fw::SpecialFolder::MoveTemporaryToCache();
    }

  // The copies of an earlier pass (of this device or another) never pass
  // for this one's.
  auto photoData = fw::SpecialFolder::TemporaryChild("PhotoData");
  for (const LibraryCopy& c : kLibraryCopies)
    Remove(c.inPhotoData ? (photoData && photoData->Directory() ? photoData->Child(c.local) : nullptr)
                         : fw::SpecialFolder::TemporaryChild(c.local));

  if (auto local = fw::SpecialFolder::TemporaryChild("Photo Database")) copy("/Photos/Photo Database", *local);
  if (gone()) return;
  auto cdb = fw::SpecialFolder::TemporaryChild("iTunesCDB");
  if (cdb) copy("/iTunes_Control/iTunes/iTunesCDB", *cdb);
  if (gone()) return;
  if (auto db = fw::SpecialFolder::TemporaryChild("iTunesDB")) {
    if (cdb && cdb->Exists()) {
      try {
        Module1::ConvertCDB(*cdb, *db);
      } catch (const fw::RuntimeException&) {
        // A damaged database gives no name; the photos are read all the same.
        Remove(db);
      }
    } else {
      copy("/iTunes_Control/iTunes/iTunesDB", *db);
    }
  }
  if (gone()) return;
  if (photoData && !photoData->Exists()) photoData->CreateAsFolder();
  if (photoData && photoData->Directory()) {
    for (const LibraryCopy& c : kLibraryCopies) {
      if (!c.inPhotoData) continue;
      if (auto local = photoData->Child(c.local)) {
        const bool came = copy(c.remote, *local);
        if (std::string(c.local) == "Photos.sqlite") PhotoLibraryIsSQL = came;
      }
      if (gone()) {
        PhotoLibraryIsSQL = false;
        return;
      }
    }
  }
  databaseReady = true;
}

}  // namespace MobileDevice

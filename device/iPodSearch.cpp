// The device search and the readers of the device's iTunes database files.
#include "device/iPodSearch.h"

#include "device/iPhoneShell.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "device/DeviceMenu.h"
#include "device/DeviceWindows.h"
#include "device/MobileDevice.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/TextEncoding.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/core/RenameFile.h"
#include "framework/core/Thread.h"
#include "framework/core/ZLib.h"
#include "library/MobileDeviceState.h"

namespace Module1 {

namespace {

// The name a device gets when its iTunesDB holds no readable name record.
const char* const kDefaultiPodName = "iPod";
// The name of an iOS device that says nothing of itself.
const char* const kDefaultiOSDeviceName = "iOS device";
// What ReadiPodName looks at of the name record.
constexpr size_t kNameBlockSize = 512;
constexpr size_t kNameLengthOffset = 28;
constexpr size_t kNameTextOffset = 40;
// The stretch of the iTunesDB copy, from its first playlist record, that the
// name is looked for in.
constexpr size_t kNameStretchSize = 1024;
// The most an iTunesDB may inflate to. The device's database is a few MiB;
// a body that claims more is damaged, or made to fill the disk.
constexpr int64_t kInflatedDatabaseCap = int64_t{256} << 20;

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}


// UTF-16 little-endian to UTF-8; a lone surrogate or a dangling odd byte
// becomes U+FFFD, so the menu never gets invalid text.
std::string Utf16LEToUtf8(const std::string& bytes) {
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      uint32_t low = i + 1 < units ? unit(i + 1) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        fw::AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
      } else {
        fw::AppendCodePoint(out, kReplacement);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      fw::AppendCodePoint(out, kReplacement);
    } else {
      fw::AppendCodePoint(out, u);
    }
  }
  if (bytes.size() % 2 != 0) fw::AppendCodePoint(out, kReplacement);
  return out;
}

// The volume mounted at mountPoint and its index; nil when it is not listed.
fw::Ref<fw::FolderItem> FindVolume(const std::string& mountPoint, int& index) {
  index = -1;
  if (mountPoint.empty()) return nullptr;
  // The list is read once: each count reads the system's mount table anew.
  for (int i = 0, count = fw::VolumeCount(); i < count; ++i) {
    auto volume = fw::Volume(i);
    if (volume && volume->NativePath() == mountPoint) {
      index = i;
      return volume;
    }
  }
  return nullptr;
}

// The device tools' requests: start the tools unless they are starting or
// waiting for a device; once a device is connected and registered and no
// request is under way, ask for its music database, whose reply chains on
// to the photo database.
void RequestFromDeviceTools() {
  if (!ipSHL) return;
  iPhoneShell& s = *ipSHL;
  if (!s.connectInProgress && !s.callbackRegistered) s.ConnectiPhone();
  if (s.isConnectediPhone && s.isRegisterediPhone && !s.connectInProgress && !s.databaseRequestedMusic &&
      !s.oldDatabaseRequestedMusic && !s.databaseRequestedPhoto)
    s.GetMusicDatabase();
}

// What the device says it is: the bridge's device facts, or the tool's
// model reply.
std::string DeviceFactsName() {
  std::string name;
  if (MobileDevice::connected)
    name = MobileDevice::ModelName;
  else if (ipSHL)
    name = !ipSHL->modelStr.empty() ? ipSHL->modelStr : ipSHL->displayNameMD;
  // One line of printable text for the menu.
  std::string shown;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) shown += c;
  return shown.empty() ? std::string(kDefaultiOSDeviceName) : shown;
}

// The device's photo library came: the copy the loader will read is there.
bool PhotoLibraryCopied(const fw::FolderItem& temporary) {
  if (MobileDevice::connected && MobileDevice::PhotoLibraryIsSQL) return true;
  auto database = temporary.Child("Photo Database");
  return database && database->Exists();
}

// The one row of an iOS device whose files were copied: named after the
// device, from the iTunesDB copy in the temporary folder; a device never
// synced for music has none and goes by what it says it is. A device whose
// photo library did not come is not listed, and the user is told why.
void ListiOSDevice() {
  auto temporary = fw::SpecialFolder::Temporary();
  if (!temporary) return;
  if (!PhotoLibraryCopied(*temporary)) {
    const std::string why = kNoPhotoLibraryCopied(DeviceFactsName());
    MobileDevice::Log("\r" + why + "\r");
    // The tool's own failure to copy the Photo Database is told where it happens.
    if (MobileDevice::connected)
      if (DeviceWindows* windows = DeviceWindows::Current()) windows->ShowNoDeviceWindow(why);
    return;
  }
  std::string name;
  auto database = temporary->Child("iTunesDB");
  if (database && database->Exists()) {
    const std::string data = database->ReadAll();
    const size_t at = data.find("mhyp");
    const std::string stretch = at == std::string::npos ? std::string() : data.substr(at, kNameStretchSize);
    name = ReadiPodName(stretch);
  } else {
    name = DeviceFactsName();
    MobileDevice::Log("\rNo iTunesDB came from the device: it is listed as \"" + name + "\"\r");
  }
  if (DeviceMenu* menu = DeviceMenu::Current()) {
    menu->AddRow(name);
    menu->SetListIndex(0);
  }
  lookingForiPods = false;
}

// Every volume with an iPod_Control folder at its root, in volume order;
// network volumes are never taken for an iPod.
void ScanVolumes() {
  int64_t k = 0;
  // The count is taken again on every pass: volumes come and go meanwhile.
  for (int j = 0; j <= fw::VolumeCount() - 1; ++j) {
    auto volume = fw::Volume(j);
    if (volume && !fw::IsOnRemoteVolume(*volume)) {
      auto control = volume->Child("iPod_Control");
      if (control && control->Exists()) {
        iPodFound = true;
        currentiPod = j;
        currentiPodPath = volume->NativePath();
        if (DeviceMenu* menu = DeviceMenu::Current()) menu->AddRow(volume->Name());
        // Volumes mounted during the scan can give more rows than were counted.
        if (k > aAvailableiPods.UBound()) aAvailableiPods.Redim(k);
        if (k > aAvailableiPodPaths.UBound()) aAvailableiPodPaths.Redim(k);
        aAvailableiPods(k) = j;
        aAvailableiPodPaths(k) = volume->NativePath();
        ++k;
      }
    }
    fw::Thread::YieldPoint();
  }
  if (!iPodFound) return;
  // The first iPod is the one read. It is made current before its row is
  // chosen, so the menu's change handler sees no new device and the load is
  // started once, below.
  currentiPod = aAvailableiPods(0);
  currentiPodPath = aAvailableiPodPaths(0);
  if (DeviceMenu* menu = DeviceMenu::Current()) menu->SetListIndex(0);
  lookingForiPods = false;
}

}  // namespace

void FindiPod() { FindiPod_Mac(); }

bool PhotoLibraryCopied() {
  auto temporary = fw::SpecialFolder::Temporary();
  return temporary && PhotoLibraryCopied(*temporary);
}

std::string kNoPhotoLibraryCopied(const std::string& device) {
  return "The " + device +
         " is connected, but no photo library came from it: neither /PhotoData/Photos.sqlite nor /Photos/Photo "
         "Database could be copied, so there are no photos to show.";
}

void FindiPod_Mac() {
  try {
    lookingForiPods = true;
    if (useShellInterface && !MobileDeviceFound && EnableiPhoneSupport) RequestFromDeviceTools();

    const int count = fw::VolumeCount();
    aAvailableiPods.Redim(-1);
    aAvailableiPods.Redim(count);
    aAvailableiPodPaths.Redim(-1);
    aAvailableiPodPaths.Redim(count);
    if (DeviceMenu* menu = DeviceMenu::Current()) menu->DeleteAllRows();
    iPodFound = false;

    // An iOS device whose copies are ready is listed alone; the volumes are
    // not looked at then.
    if ((MobileDevice::connected && MobileDevice::databaseReady) || MobileDeviceFound)
      ListiOSDevice();
    else
      ScanVolumes();

    if (iPodFound || MobileDevice::connected || MobileDeviceFound) {
      if (DeviceMenu* menu = DeviceMenu::Current()) menu->BuildNewList();
    }
  } catch (const fw::OutOfBoundsException&) {
    DeviceWindows::Message("OutOfBounds in FindiPod_Mac");
  } catch (const fw::NilObjectException&) {
    DeviceWindows::Message("NilObject in FindiPod_Mac");
  }
}

std::string ReadiPodName(const std::string& stretch) {
  // The playlist record: from after its tag up to the next playlist record.
  const size_t first = stretch.find("mhyp");
  if (first == std::string::npos) return kDefaultiPodName;
  const size_t from = first + 4;
  const size_t second = stretch.find("mhyp", from);
  const std::string part = stretch.substr(from, second == std::string::npos ? std::string::npos : second - from);
  const size_t record = part.find("mhod");
  if (record == std::string::npos) return kDefaultiPodName;

  std::string block = part.substr(record, kNameBlockSize);
  block.resize(kNameBlockSize, '\0');
  const int32_t length = static_cast<int32_t>(LittleEndian32(block, kNameLengthOffset));
  // A length that does not fit the block is a damaged record, not a name.
  if (length < 0 || static_cast<size_t>(length) > kNameBlockSize - kNameTextOffset) return kDefaultiPodName;
  return Utf16LEToUtf8(block.substr(kNameTextOffset, static_cast<size_t>(length)));
}

namespace {
// The temporary file of a conversion goes on every way out but the rename.
struct TempFileGuard {
  fw::Ref<fw::FolderItem> item;
  ~TempFileGuard() {
    if (item) item->Delete();
  }
};
}  // namespace

void ConvertCDB(const fw::FolderItem& source, const fw::FolderItem& destination) {
  const std::string data = source.ReadAll();
  if (data.size() < 8) throw fw::IOException("the iTunesCDB is too short to hold its header length");
  const uint32_t headerLength = LittleEndian32(data, 4);
  if (headerLength > data.size()) throw fw::IOException("the iTunesCDB header runs past the end of the file");
  const std::string_view body = std::string_view(data).substr(headerLength);
  // A first pass only measures: a damaged body, or one made to inflate past
  // the cap, costs no disk space at all.
  switch (fw::InflateZLib(body, kInflatedDatabaseCap, [](const char*, size_t) { return true; })) {
    case fw::InflateResult::Complete: break;
    case fw::InflateResult::TooLarge: throw fw::IOException("the iTunesCDB body inflates past 256 MiB");
    default: throw fw::IOException("the iTunesCDB body is no complete zlib stream");
  }

  auto folder = destination.Parent();
  if (!folder) throw fw::NilObjectException("no folder for the iTunesDB");
  // Written beside the destination and renamed over it once complete, so a
  // reader never sees half a database. The body is inflated straight into
  // it, a piece at a time: memory does not grow with the database.
  TempFileGuard temp;
  auto out = fw::BinaryStream::CreateUnique(*folder, destination.Name() + ".new-", &temp.item);
  if (!out) throw fw::NilObjectException("cannot create the iTunesDB");
  out->Write(data.substr(0, headerLength));
  const fw::InflateResult inflated =
      fw::InflateZLib(body, kInflatedDatabaseCap, [&out](const char* bytes, size_t size) {
        out->Write(std::string(bytes, size));
        return !out->WriteError();
      });
  if (inflated != fw::InflateResult::Complete) {
    out->Close();
    throw fw::IOException("cannot write the iTunesDB");
  }
  const bool synced = out->Sync();
  const bool written = out->Close() && synced;
  if (!written) throw fw::IOException("cannot write the iTunesDB");
  if (!fw::RenameFile(*temp.item, destination)) throw fw::IOException("cannot put the iTunesDB in place");
  temp.item = nullptr;
}

int VolumeIndexOf(const std::string& mountPoint) {
  int index = -1;
  FindVolume(mountPoint, index);
  return index;
}

fw::Ref<fw::FolderItem> ChosenVolume() {
  std::string mountPoint;
  if (DeviceMenu* menu = DeviceMenu::Current()) {
    const int row = menu->ListIndex();
    if (row < 0 || row > aAvailableiPodPaths.UBound()) return nullptr;
    mountPoint = aAvailableiPodPaths(row);
  } else {
    mountPoint = currentiPodPath;
  }
  int index = -1;
  return FindVolume(mountPoint, index);
}

}  // namespace Module1

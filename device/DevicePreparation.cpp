// Device preparation (the iTunesPrefs bytes for photo sync and disk use),
// stopping programs by name, and unmounting.
#include "device/DevicePreparation.h"

#include <csignal>
#include <string>

#include "device/DeviceMenu.h"
#include "device/DeviceWindows.h"
#include "device/iPodSearch.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Processes.h"
#include "framework/core/RenameFile.h"
#include "framework/core/Thread.h"
#include "framework/core/Unmount.h"
#include "library/Module1.h"

namespace {

// Offsets in iTunesPrefs.
constexpr size_t kDiskUseByte = 31;
constexpr size_t kPhotoSyncByte = 52;

const std::string kCR = "\r";

std::string PhotoSyncQuestion() {
  return "Turn off iTunes Photo Sync?" + kCR + kCR +
         "If your iPod is configured to sync photos with THIS computer when iTunes " +
         "opens it may erase your photos if the photos are no longer on this computer." + kCR + kCR +
         "Pressing Yes below will turn off Photo syncing for this iPod. " +
         "If you disable Photo sync on your iPod your iPod photos will not be erased by iTunes, but the next "
         "time you wish to transfer photos iTunes will " +
         "notify you that it must erase the previous photos on your iPod first." + kCR + kCR +
         "Pressing no will leave your iPod unchanged." + kCR + kCR +
         "If your iPod photos are not synced with this computer then we advise you press No.";
}

std::string DiskUseQuestion() {
  return "Turn on Enable Disk Use" + kCR + kCR + "Your iPod must be set to Enable Disk Use to work with Kestrova Photo. " +
         "Pressing Yes will turn on Enable Disk use for this iPod. " + "Pressing no will leave your iPod unchanged.";
}

// The question box has no title of its own: the title is the message's first
// line.
bool AskQuestion(const std::string& message, bool noIsDefault) {
  return DeviceWindows::Ask(message, noIsDefault);
}

void StopiTunes() { fw::KillProcesses("iTunes", SIGQUIT); }

// The folder iPod_Control/iTunes of a volume; nil when it cannot be named.
fw::Ref<fw::FolderItem> iTunesFolderOf(const fw::FolderItem& volume) {
  auto control = volume.Child("iPod_Control");
  return control ? control->Child("iTunes") : nullptr;
}

struct TempFileGuard {
  fw::Ref<fw::FolderItem> item;
  ~TempFileGuard() {
    if (item) item->Delete();
  }
};

// Puts bytes in place of iTunesPrefs, found again from the chosen volume:
// written beside it and renamed over it, so the iPod never holds half a file.
// False when the chosen volume has left meanwhile.
bool WritePrefs(const std::string& bytes) {
  auto volume = Module1::ChosenVolume();
  if (!volume) return false;
  auto folder = iTunesFolderOf(*volume);
  if (!folder) throw fw::NilObjectException("no iTunes folder on the iPod");
  auto prefs = folder->Child("iTunesPrefs");
  if (!prefs) throw fw::NilObjectException("no iTunesPrefs on the iPod");
  TempFileGuard temp;
  auto out = fw::BinaryStream::CreateUnique(*folder, "iTunesPrefs.new-", &temp.item);
  if (!out) throw fw::NilObjectException("cannot create the iTunesPrefs");
  out->Write(bytes);
  const bool synced = out->Sync();
  const bool written = out->Close() && synced;
  if (!written) throw fw::IOException("cannot write the iTunesPrefs");
  if (!fw::RenameFile(*temp.item, *prefs)) throw fw::IOException("cannot put the iTunesPrefs in place");
  temp.item = nullptr;
  return true;
}


}  // namespace

namespace Module1 {

void ForceManualMode() {
  if (MobileDeviceFound) return;
  auto volume = ChosenVolume();
  if (!volume) return;
  auto folder = iTunesFolderOf(*volume);
  if (!folder) throw fw::NilObjectException("no iTunes folder on the iPod");
  auto prefs = folder->Child("iTunesPrefs");
  auto shuffle = folder->Child("iTunesSD");
  if (!prefs || !shuffle) throw fw::NilObjectException("no iTunes files on the iPod");

  if (shuffle->Exists()) {
    StopiTunes();
    if (DeviceMenu* menu = DeviceMenu::Current()) menu->ShowShuffleAttached();
    return;
  }
  if (!prefs->Exists()) return;

  const std::string original = prefs->ReadAll();
  // Both settings must be there; a shorter file is none we know.
  if (original.size() <= kPhotoSyncByte) return;
  bool diskUseWritten = false;

  // Both tests read the bytes as first read.
  if (original[kPhotoSyncByte] == 1) {
    StopiTunes();
    if (AskQuestion(PhotoSyncQuestion(), true)) {
      std::string changed = original;
      changed[kDiskUseByte] = 1;
      changed[kPhotoSyncByte] = 0;
      if (!WritePrefs(changed)) return;
      diskUseWritten = true;
    }
  }

  if (original[kDiskUseByte] == 0 && !diskUseWritten) {
    if (AskQuestion(DiskUseQuestion(), false)) {
      std::string changed = original;
      changed[kDiskUseByte] = 1;
      WritePrefs(changed);
    }
  }
}

// Leftover device tools only: those of a running program (another copy of
// this one, say) are its own.
void KillProcess(const std::string& name) { fw::KillOrphanedProcesses(name, SIGQUIT); }

void KillProcesses(const std::vector<std::string>& names) { fw::KillOrphanedProcesses(names, SIGQUIT); }

void FindProcessesAhead(const std::vector<std::string>& names) { fw::FindProcessesAhead(names); }

}  // namespace Module1

namespace UnmountVolume {

int32_t FSUnmountVolume(const std::string& name) {
  int32_t result = 0;
  try {
    // From the highest index down, so unmounting one never moves the
    // indices still to be looked at.
    for (int k = fw::VolumeCount() - 1; k >= 0; --k) {
      auto volume = fw::Volume(k);
      if (volume && fw::SameCaseBlind(volume->Name(), name)) result = FSUnmountVolume(*volume);
      fw::Thread::YieldPoint();
    }
  } catch (const fw::NilObjectException&) {
    DeviceWindows::Message("NilObject in FSUnmountVolume1");
  } catch (const fw::OutOfBoundsException&) {
    DeviceWindows::Message("OutOfBounds in FSUnmountVolume1");
  }
  return result;
}

int32_t FSUnmountVolume(const fw::FolderItem& volumeRoot, std::string* why) {
  int32_t result = 0;
  try {
    result = fw::UnmountVolumeAt(volumeRoot.NativePath(), why);
  } catch (const fw::NilObjectException&) {
    DeviceWindows::Message("NilObject in FSUnmountVolume2");
  } catch (const fw::OutOfBoundsException&) {
    DeviceWindows::Message("OutOfBounds in FSUnmountVolume2");
  }
  return result;
}

int32_t FSUnmountVolumeAt(const std::string& mountPoint, std::string* why) {
  if (Module1::VolumeIndexOf(mountPoint) < 0) {
    if (why) *why = "There is no mounted disk at " + (mountPoint.empty() ? std::string("that place") : mountPoint) + ".";
    return fw::kNoSuchVolume;
  }
  return FSUnmountVolume(fw::FolderItem(mountPoint), why);
}

}  // namespace UnmountVolume

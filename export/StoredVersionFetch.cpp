#include "export/StoredVersionFetch.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "device/MobileDevice.h"
#include "device/iPhoneShell.h"
#include "framework/core/Application.h"
#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Thread.h"
#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "imaging/Module1Decoders.h"
#include "imaging/StoredFormatTable.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"

namespace {

// The wait pointer while files are read, the standard pointer after.
class WaitPointer {
 public:
  WaitPointer() { Set(fw::MouseCursorKind::Watch); }
  ~WaitPointer() { Set(fw::MouseCursorKind::Arrow); }

 private:
  static void Set(fw::MouseCursorKind kind) {
    if (auto* app = fw::Application::Instance()) app->SetMouseCursor(kind);
  }
};

// One fetch at a time. On a cooperative thread a second fetch waits its turn;
// on the event loop it is refused, as waiting there would stall the fetch it
// waits for.
class FetchTurn {
 public:
  explicit FetchTurn(int& active) : active_(active) {
    if (active_ > 0 && fw::Thread::Current())
      while (active_ > 0) fw::Thread::Sleep(10);
    granted_ = active_ == 0;
    if (granted_) ++active_;
  }
  ~FetchTurn() {
    if (granted_) --active_;
  }
  bool Granted() const { return granted_; }

 private:
  int& active_;
  bool granted_ = false;
};

// The copy of the device's library that the iOS sources need.
fw::Ref<fw::FolderItem> LibraryCopy(bool sqlAllowed) {
  if (sqlAllowed && MobileDevice::PhotoLibraryIsSQL) {
    auto folder = fw::SpecialFolder::TemporaryChild("PhotoData");
    return folder ? folder->Child("Photos.sqlite") : nullptr;
  }
  return fw::SpecialFolder::TemporaryChild("Photo Database");
}

bool ToolServes() { return !MobileDevice::connected && Module1::MobileDeviceFound; }

// The files of requests the tool had not answered when their fetch gave up
// (time limit, cancel): the tool may still write them, so they are deleted
// only once it has answered.
std::vector<fw::Ref<TemporaryFetchFile>>& Unanswered() {
  static std::vector<fw::Ref<TemporaryFetchFile>> files;
  return files;
}

// Before a request: the reply to an earlier one the tool is still serving
// would end this request's wait, so that reply is waited for first.
bool ToolIsFree(StoredVersionFetch& fetch, const iPhoneShell& shell, bool& timedOut) {
  if (shell.waitingForFile && !fetch.WaitForDeviceTool()) timedOut = true;
  if (shell.waitingForFile) return false;
  Unanswered().clear();
  return true;
}

// After the wait for a request's reply: false, with local kept until the
// tool answers, when it has not answered.
bool ToolAnswered(const iPhoneShell& shell, bool waited, const fw::Ref<TemporaryFetchFile>& local, bool& timedOut) {
  if (!shell.waitingForFile) return true;
  if (!waited) timedOut = true;
  Unanswered().push_back(local);
  return false;
}

}  // namespace

StoredVersionKind StoredVersionFetch::ChooseVersion(int32_t p, const std::string& name) {
  if (Module1::aVideoInfo.ValueOr(p, 0) != 0 && fw::SameCaseBlind(name, kTVOutput)) return StoredVersionKind::TVOutput;
  if (Module1::aFullScrInfo.ValueOr(p, 0) != 0 && fw::SameCaseBlind(name, kScreen)) return StoredVersionKind::Screen;
  if (Module1::aFullScrInfo.ValueOr(p, 0) != 0 && fw::SameCaseBlind(name, kHighResolution))
    return StoredVersionKind::HighResolution;
  if (!Module1::aFullResFile.ValueOr(p).empty() && fw::SameCaseBlind(name, kFullResolution))
    return StoredVersionKind::FullResolution;
  return StoredVersionKind::None;
}

FetchedVersion StoredVersionFetch::Fetch(int32_t photo, StoredVersionKind kind) {
  if (kind == StoredVersionKind::None || photo < 0 || photo >= Module1::totalImages) return {};
  FetchTurn turn(active_);
  if (!turn.Granted()) {
    FetchedVersion busy;
    busy.busy = true;
    return busy;
  }
  switch (kind) {
    case StoredVersionKind::TVOutput: return FetchTV(photo);
    case StoredVersionKind::Screen: return FetchScreen(photo);
    case StoredVersionKind::HighResolution: return FetchHighResolution(photo);
    case StoredVersionKind::FullResolution: return FetchFullResolution(photo);
    case StoredVersionKind::None: break;
  }
  return {};
}

FetchedVersion StoredVersionFetch::FetchTV(int32_t p) {
  FetchedVersion r;
  auto source = VersionSource(StoredVersionKind::TVOutput, p);
  if (!source || !source->Exists()) return r;
  auto block = FetchVersionSlice(Module1::aVideoInfo, Module1::aVideoFile, p, false, r.timedOut);
  r.outcome = FetchOutcome::NoPicture;
  if (!block) return r;
  r.picture = DecodeTVVersion(*block, p);
  r.outcome = FetchOutcome::Picture;
  return r;
}

FetchedVersion StoredVersionFetch::FetchScreen(int32_t p) {
  FetchedVersion r;
  auto source = VersionSource(StoredVersionKind::Screen, p);
  if (!source || !source->Exists()) return r;
  r.outcome = FetchOutcome::NoPicture;
  const int32_t size = Module1::aFullScrInfo.ValueOr(p, 2), format = Module1::aFullScrInfo.ValueOr(p, 0);
  // A size no screen row decodes gives no picture; its bytes are not worth reading.
  const StoredFormat* row = StoredFormatTable::Standard().ForUser(size, format, kUsedByPreview);
  if (!row || row->view != StoredView::Screen || !row->decoder) return r;
  auto block = FetchVersionSlice(Module1::aFullScrInfo, Module1::aFullScrFile, p, true, r.timedOut);
  if (!block) return r;
  r.picture = DecodeScreenVersion(*block, size, format);
  if (r.picture) r.outcome = FetchOutcome::Picture;
  return r;
}

FetchedVersion StoredVersionFetch::FetchHighResolution(int32_t p) {
  FetchedVersion r;
  auto source = VersionSource(StoredVersionKind::HighResolution, p);
  if (!source || !source->Exists()) return r;
  r.file = FetchVersionFile(Module1::aFullScrFile.ValueOr(p), r.timedOut);
  r.outcome = FetchOutcome::Picture;
  if (r.file && r.file->HasData()) {
    WaitPointer wait;
    r.picture = fw::Picture::Open(r.file->Item());
    return r;
  }
  r.file = nullptr;
  r.picture = MissingFilePicture("High Resolution File");
  r.placeholder = true;
  if (!r.picture) r.outcome = FetchOutcome::NoPicture;
  return r;
}

FetchedVersion StoredVersionFetch::FetchFullResolution(int32_t p) {
  FetchedVersion r;
  auto file = VersionSource(StoredVersionKind::FullResolution, p);
  if (!file) return r;
  r.outcome = FetchOutcome::Picture;
  if (file->Exists()) {
    WaitPointer wait;
    r.picture = fw::Picture::Open(*file);
    return r;
  }
  r.picture = MissingFilePicture("Full Resolution File");
  r.placeholder = true;
  if (!r.picture) r.outcome = FetchOutcome::NotFetched;
  return r;
}

fw::Ref<fw::FolderItem> StoredVersionFetch::VersionSource(StoredVersionKind kind, int32_t p) {
  switch (kind) {
    case StoredVersionKind::TVOutput:
      return MobileDevice::connected ? LibraryCopy(false) : DiskModeFile(Module1::aVideoFile.ValueOr(p));
    case StoredVersionKind::Screen:
      return MobileDevice::connected || Module1::MobileDeviceFound ? LibraryCopy(false)
                                                                   : DiskModeFile(Module1::aFullScrFile.ValueOr(p));
    case StoredVersionKind::HighResolution:
      return MobileDevice::connected || Module1::MobileDeviceFound ? LibraryCopy(true)
                                                                   : DiskModeFile(Module1::aFullScrFile.ValueOr(p));
    case StoredVersionKind::FullResolution: return DiskModeFile(Module1::aFullResFile.ValueOr(p));
    case StoredVersionKind::None: break;
  }
  return nullptr;
}

fw::Ref<fw::FolderItem> StoredVersionFetch::DiskModeFile(const std::string& stored) {
  if (stored.empty()) return nullptr;
  // Volume 0 is the computer's own root: never an iPod's.
  std::string root = Module1::currentiPodPath;
  if (root.empty() && Module1::currentiPod >= 1)
    if (auto volume = fw::Volume(Module1::currentiPod)) root = volume->NativePath();
  if (root.empty()) return nullptr;
  if (root != volumeRoot_ || !photos_) {
    volumeRoot_ = root;
    resolved_.clear();
    fw::FolderItem volume(root);
    photos_ = volume.Directory() || volume.IsLink() ? PhotoPath::PhotosFolder(volume) : nullptr;
    photosReal_ = photos_ ? photos_->RealPath() : std::string();
    if (!photos_ || photosReal_.empty()) {
      photos_ = nullptr;
      return nullptr;
    }
  }
  if (auto at = resolved_.find(stored); at != resolved_.end()) return at->second;
  // Stored paths begin with their separator: "/" where the loader converted
  // the device's ":" form, ":" where it kept it.
  const char separator = stored.front() == '/' ? '/' : ':';
  auto file = PhotoPath::Resolve(*photos_, photosReal_, stored, separator);
  // Slices of a few files are asked for again and again; each original once.
  if (file && resolved_.size() < 4096) resolved_.emplace(stored, file);
  return file;
}

std::string StoredVersionFetch::DevicePath(const std::string& stored) {
  std::string path = stored;
  std::replace(path.begin(), path.end(), ':', '/');
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return "/Photos" + path;
}

std::optional<fw::MemoryBlock> StoredVersionFetch::FetchVersionSlice(const fw::Array2D<int32_t>& record,
                                                                     const fw::Array<std::string>& stored,
                                                                     int32_t p, bool allowTool, bool& timedOut) {
  const int32_t offset = record.ValueOr(p, 1), length = record.ValueOr(p, 2);
  // No stored version comes near the bridge's slice limit; a record that claims more is damaged.
  if (offset < 0 || length <= 0 || length > MobileDevice::kSliceLimit) return std::nullopt;
  const std::string path = stored.ValueOr(p);
  std::optional<fw::MemoryBlock> block;
  if (MobileDevice::connected) {
    block = MobileDevice::getBuffer(DevicePath(path), false, offset, length);
  } else if (allowTool && ToolServes()) {
    block = SliceFromTool(DevicePath(path), offset, length, timedOut);
  } else {
    auto file = DiskModeFile(path);
    if (!file) return std::nullopt;
    WaitPointer wait;
    auto stream = fw::BinaryStream::Open(*file);
    if (!stream) return std::nullopt;
    stream->SetPosition(offset);
    block = stream->ReadBlock(length);
  }
  // A short slice (the file ends early, a read failed) is not the photo.
  if (!block || block->Size() < length) return std::nullopt;
  block->LittleEndian = true;
  return block;
}

std::optional<fw::MemoryBlock> StoredVersionFetch::SliceFromTool(const std::string& devicePath, int32_t offset,
                                                                 int32_t length, bool& timedOut) {
  // Held, not borrowed: the event loop runs while we wait.
  const fw::Ref<iPhoneShell> shell = Module1::ipSHL;
  auto local = TemporaryFetchFile::Make(base_);
  if (!shell || !local) return std::nullopt;
  if (!ToolIsFree(*this, *shell, timedOut)) return std::nullopt;
  shell->getfilePartial(devicePath, local->Item(), offset, length);
  const bool waited = WaitForDeviceTool();
  if (!ToolAnswered(*shell, waited, local, timedOut)) return std::nullopt;
  if (!local->HasData()) return std::nullopt;
  WaitPointer wait;
  auto stream = fw::BinaryStream::Open(local->Item());
  if (!stream) return std::nullopt;
  return stream->ReadBlock(length);
}

fw::Ref<TemporaryFetchFile> StoredVersionFetch::FetchVersionFile(const std::string& stored, bool& timedOut) {
  if (!MobileDevice::connected && !ToolServes()) return nullptr;  // a disk-mode iPod: nothing is fetched
  auto local = TemporaryFetchFile::Make(base_);
  if (!local) return nullptr;
  // An iOS photo library names its files by their own device paths.
  const std::string remote = MobileDevice::PhotoLibraryIsSQL ? stored : DevicePath(stored);
  if (MobileDevice::connected) {
    if (!MobileDevice::getFile(remote, local->Item())) return nullptr;
  } else {
    const fw::Ref<iPhoneShell> shell = Module1::ipSHL;
    if (!shell) return nullptr;
    if (!ToolIsFree(*this, *shell, timedOut)) return nullptr;
    shell->getfile(remote, local->Item(), kWholeFileLimit);
    const bool waited = WaitForDeviceTool();
    if (!ToolAnswered(*shell, waited, local, timedOut)) return nullptr;
    if (shell->lastCopyError != 0) return nullptr;
  }
  return local->HasData() ? local : nullptr;
}

bool StoredVersionFetch::WaitForDeviceTool() {
  const fw::Ref<iPhoneShell> shell = Module1::ipSHL;
  if (!shell) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deviceToolTimeoutMs);
  while (shell->waitingForFile && !Module1::CancelList) {
    // A quit ends the wait as the time limit does.
    if (std::chrono::steady_clock::now() >= deadline || fw::Runtime::Ending()) return false;
    // The tool's reply arrives as an event: the loop runs while we wait.
    fw::Thread::Sleep(10);
  }
  return true;
}

fw::Ref<fw::Picture> StoredVersionFetch::DecodeScreenVersion(fw::MemoryBlock& block, int32_t byteSize,
                                                             int32_t formatId) {
  const StoredFormat* row = StoredFormatTable::Standard().ForUser(byteSize, formatId, kUsedByPreview);
  if (!row || row->view != StoredView::Screen || !row->decoder) return nullptr;
  if (block.Size() < row->BytesNeeded()) return nullptr;
  return DecodeStoredVersion(block, *row);
}

fw::Ref<fw::Picture> StoredVersionFetch::DecodeTVVersion(fw::MemoryBlock& block, int32_t p) {
  const int32_t length = Module1::aVideoInfo.ValueOr(p, 2), vPad = Module1::aVideoInfo.ValueOr(p, 3),
                hPad = Module1::aVideoInfo.ValueOr(p, 4), h = Module1::aVideoInfo.ValueOr(p, 5),
                w = Module1::aVideoInfo.ValueOr(p, 6);
  switch (Module1::TVLayoutFor(block, Module1::aFullScrInfo.ValueOr(p, 2), Module1::aThumbInfo.ValueOr(p, 2))) {
    case Module1::TVLayout::JPEG: return Module1::DrawJPEG_Nano08(block, 640, 480, length, vPad, hPad, h, w);
    case Module1::TVLayout::Planar: return Module1::DrawUyVy_Nano07(block, 720, 480, vPad, hPad, h, w);
    case Module1::TVLayout::Interlaced: return Module1::DrawUyVy_5g(block, 720, 480, vPad, hPad, h, w);
  }
  return nullptr;
}

fw::Ref<fw::Picture> StoredVersionFetch::MissingFilePicture(const std::string& title) {
  auto pic = fw::Picture::NewUninitialized(2048, 1500);
  if (!pic) return nullptr;
  fw::Graphics& g = pic->Graphics();
  g.ForeColor = fw::RGB(0, 0, 0);
  g.FillRect(0, 0, pic->Width(), pic->Height());
  g.ForeColor = fw::RGB(255, 255, 255);
  g.TextSize = 150;
  g.DrawString(title, (pic->Width() - g.StringWidth(title)) / 2, pic->Height() / 2);
  const std::string notFound = "Not Found";
  g.DrawString(notFound, (pic->Width() - g.StringWidth(notFound)) / 2, pic->Height() / 2 + g.TextHeight());
  return pic;
}

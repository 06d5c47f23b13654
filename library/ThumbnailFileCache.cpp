#include "library/ThumbnailFileCache.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Exceptions.h"
#include "library/PhotoPath.h"

namespace {
// A jump elsewhere in the file reads little, as a plain stream would; reads
// that run on from the window double it up to the largest, which still
// stays in the processor's cache while its slots are decoded.
constexpr int64_t kSmallestWindow = 64 * 1024;
constexpr int64_t kLargestWindow = 256 * 1024;
}  // namespace

fw::Ref<fw::FolderItem> ThumbnailFileCache::DiskModeFile(const std::string& volumeRoot, const std::string& stored) {
  if (!haveVolume_ || volumeRoot != volume_) {
    photos_ = PhotoPath::PhotosFolder(fw::FolderItem(volumeRoot));
    photosRefused_ = !photos_;
    volume_ = volumeRoot;
    haveVolume_ = true;
    resolved_.clear();
    lastStored_.clear();
    lastResolved_ = nullptr;
  } else if (lastResolved_ && stored == lastStored_) {
    return lastResolved_;
  }
  if (!photos_) return nullptr;
  auto it = resolved_.find(stored);
  if (it == resolved_.end()) it = resolved_.emplace(stored, PhotoPath::ThumbnailFile(*photos_, stored)).first;
  lastStored_ = stored;
  lastResolved_ = it->second;
  return it->second;
}

bool ThumbnailFileCache::Exists(const fw::FolderItem& file) const {
  if (lastOpen_ && file.NativePath() == lastOpenPath_) return true;
  return open_.count(file.NativePath()) > 0 || file.Exists();
}

ThumbnailFileCache::Open& ThumbnailFileCache::OpenFile(const fw::FolderItem& file) {
  if (lastOpen_ && file.NativePath() == lastOpenPath_) return *lastOpen_;
  auto it = open_.find(file.NativePath());
  if (it == open_.end()) {
    fw::Ref<fw::BinaryStream> s = fw::BinaryStream::Open(file);
    if (!s) throw fw::NilObjectException("cannot open " + file.NativePath());
    s->LittleEndian = true;
    it = open_.emplace(file.NativePath(), Open{std::move(s), 0, 0, fw::MemoryBlock(), 0}).first;
  }
  lastOpen_ = &it->second;
  lastOpenPath_ = file.NativePath();
  return it->second;
}

std::string_view ThumbnailFileCache::Read(const fw::FolderItem& file, int64_t offset, int64_t count) {
  Open& f = OpenFile(file);
  if (offset < 0 || count <= 0) return {};
  auto bytes = [&](int64_t from, int64_t n) {
    return std::string_view(reinterpret_cast<const char*>(f.window.Data()) + from, static_cast<size_t>(n));
  };
  if (offset >= f.start && offset - f.start <= f.held && count <= f.held - (offset - f.start))
    return bytes(offset - f.start, count);
  // A slot that starts inside the window keeps the bytes already there and
  // reads on from the window's end; one a little further on skips the gap.
  const int64_t end = f.start + f.held;
  const bool onward = f.held > 0 && offset >= f.start && offset - end < kLargestWindow;
  f.span = onward ? std::min(std::max(f.span, kSmallestWindow) * 2, kLargestWindow) : kSmallestWindow;
  const int64_t kept = onward ? std::max<int64_t>(0, end - offset) : 0;
  const int64_t size = std::max(count, f.span);
  if (f.window.Size() < size) {
    // The largest window at once: it is the one the reads grow to.
    fw::MemoryBlock bigger = fw::MemoryBlock::Uninitialized(std::max(size, kLargestWindow));
    if (kept > 0) std::memcpy(bigger.Data(), f.window.Data() + (offset - f.start), static_cast<size_t>(kept));
    f.window = std::move(bigger);
  } else if (kept > 0) {
    std::memmove(f.window.Data(), f.window.Data() + (offset - f.start), static_cast<size_t>(kept));
  }
  f.start = offset;
  f.stream->SetPosition(offset + kept);
  f.held = kept + f.stream->ReadInto(f.window.Data() + kept, size - kept);
  return bytes(0, std::min(count, f.held));
}

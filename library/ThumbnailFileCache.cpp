#include "library/ThumbnailFileCache.h"

#include <algorithm>

#include "framework/Exceptions.h"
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
    it = open_.emplace(file.NativePath(), Open{std::move(s), 0, std::string(), 0}).first;
  }
  lastOpen_ = &it->second;
  lastOpenPath_ = file.NativePath();
  return it->second;
}

std::string_view ThumbnailFileCache::Read(const fw::FolderItem& file, int64_t offset, int64_t count) {
  Open& f = OpenFile(file);
  if (offset < 0 || count <= 0) return {};
  const int64_t held = static_cast<int64_t>(f.window.size());
  if (offset >= f.start && offset - f.start <= held && count <= held - (offset - f.start))
    return std::string_view(f.window).substr(static_cast<size_t>(offset - f.start), static_cast<size_t>(count));
  const bool onward = held > 0 && offset >= f.start && offset - (f.start + held) < kLargestWindow;
  f.span = onward ? std::min(std::max(f.span, kSmallestWindow) * 2, kLargestWindow) : kSmallestWindow;
  f.stream->SetPosition(offset);
  f.window = f.stream->Read(std::max(count, f.span));
  f.start = offset;
  return std::string_view(f.window).substr(0, static_cast<size_t>(std::min<int64_t>(count, f.window.size())));
}

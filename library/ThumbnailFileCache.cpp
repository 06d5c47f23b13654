#include "library/ThumbnailFileCache.h"

#include "framework/Exceptions.h"
#include "library/PhotoPath.h"

fw::Ref<fw::FolderItem> ThumbnailFileCache::DiskModeFile(int32_t volume, const std::string& stored) {
  if (!photos_ || volume != volume_) {
    fw::Ref<fw::FolderItem> root = fw::Volume(volume);
    if (!root) throw fw::NilObjectException("no volume " + std::to_string(volume));
    photos_ = root->Child("Photos");
    if (!photos_) throw fw::NilObjectException("no Photos folder on volume " + std::to_string(volume));
    volume_ = volume;
    resolved_.clear();
  }
  auto it = resolved_.find(stored);
  if (it == resolved_.end()) it = resolved_.emplace(stored, PhotoPath::ThumbnailFile(*photos_, stored)).first;
  return it->second;
}

bool ThumbnailFileCache::Exists(const fw::FolderItem& file) const {
  return open_.count(file.NativePath()) > 0 || file.Exists();
}

std::string ThumbnailFileCache::Read(const fw::FolderItem& file, int64_t offset, int64_t count) {
  auto it = open_.find(file.NativePath());
  if (it == open_.end()) {
    fw::Ref<fw::BinaryStream> s = fw::BinaryStream::Open(file);
    if (!s) throw fw::NilObjectException("cannot open " + file.NativePath());
    s->LittleEndian = true;
    it = open_.emplace(file.NativePath(), std::move(s)).first;
  }
  if (offset < 0) return std::string();
  it->second->SetPosition(offset);
  return it->second->Read(count);
}

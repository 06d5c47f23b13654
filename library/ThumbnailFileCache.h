#pragma once
// The thumbnail files of one run of the thumbnail stage: the volume's Photos
// folder is looked up once, each stored path is resolved once, and each file
// is opened once and read slot by slot, so that ten thousand photos in a few
// .ithmb files cost a few opens instead of ten thousand.
#include <cstdint>
#include <map>
#include <string>

#include "framework/BinaryStream.h"
#include "framework/FolderItem.h"
#include "framework/Object.h"

class ThumbnailFileCache {
 public:
  // The thumbnail file of a stored "/"-separated path below the Photos folder
  // of volume; nil when the path is refused. A missing volume raises
  // NilObjectException.
  fw::Ref<fw::FolderItem> DiskModeFile(int32_t volume, const std::string& stored);

  // Whether file exists; a file this cache has open is known to.
  bool Exists(const fw::FolderItem& file) const;

  // count bytes from offset of file (fewer at its end or before its start).
  // A file that cannot be opened raises NilObjectException.
  std::string Read(const fw::FolderItem& file, int64_t offset, int64_t count);

 private:
  int32_t volume_ = -1;
  fw::Ref<fw::FolderItem> photos_;
  std::map<std::string, fw::Ref<fw::FolderItem>> resolved_;
  std::map<std::string, fw::Ref<fw::BinaryStream>> open_;
};

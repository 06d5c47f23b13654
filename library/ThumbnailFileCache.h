#pragma once
// The thumbnail files of one run of the thumbnail stage: the volume's Photos
// folder is looked up once, each stored path is resolved once, and each file
// is opened once and read through a window that grows while the slots follow
// each other, so that ten thousand photos in a few .ithmb files cost a few
// opens and large reads instead of ten thousand of each. While the slots run
// on in the file, the window moves on from where it ended: every byte of the
// file is read once, in order, into one buffer that is used again.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"

class ThumbnailFileCache {
 public:
  ThumbnailFileCache() = default;
  ThumbnailFileCache(const ThumbnailFileCache&) = delete;
  ThumbnailFileCache& operator=(const ThumbnailFileCache&) = delete;

  // The thumbnail file of a stored "/"-separated path below the Photos folder
  // of the volume whose root folder is volumeRoot; nil when the path is
  // refused, and for every path when the Photos folder itself leads outside
  // the volume.
  fw::Ref<fw::FolderItem> DiskModeFile(const std::string& volumeRoot, const std::string& stored);
  // The volume's Photos folder was refused for leading outside it.
  bool PhotosFolderRefused() const { return photosRefused_; }

  // Whether file exists; a file this cache has open is known to.
  bool Exists(const fw::FolderItem& file) const;

  // count bytes from offset of file (fewer at its end, none before its
  // start), valid until the next call. A file that cannot be opened raises
  // NilObjectException.
  std::string_view Read(const fw::FolderItem& file, int64_t offset, int64_t count);

 private:
  struct Open {
    fw::Ref<fw::BinaryStream> stream;
    int64_t start = 0;       // file offset of window's first byte
    int64_t held = 0;        // bytes of the window
    fw::MemoryBlock window;  // its buffer, held bytes first
    int64_t span = 0;        // how much the next refill reads
  };
  Open& OpenFile(const fw::FolderItem& file);

  std::string volume_;
  bool haveVolume_ = false;
  fw::Ref<fw::FolderItem> photos_;
  bool photosRefused_ = false;
  std::map<std::string, fw::Ref<fw::FolderItem>> resolved_;
  // The last lookup again, as consecutive photos mostly share one file.
  std::string lastStored_;
  fw::Ref<fw::FolderItem> lastResolved_;
  std::map<std::string, Open> open_;
  Open* lastOpen_ = nullptr;
  std::string lastOpenPath_;
};

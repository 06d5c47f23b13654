/*
 * Weighs a folder's free space, read afresh on each call, against the room kept, where a negative
 * figure means unknown.
 */
#include "device/CopyRoom.h"

#include <algorithm>

#include "library/ByteText.h"

bool CopyRoom::HasRoomFor(const fw::FolderItem& folder, int64_t bytes) {
  const int64_t free = folder.FreeSpace();
  return free < 0 || bytes + kRoomKept <= free;
}

std::optional<int64_t> CopyRoom::Room(const fw::FolderItem& folder) {
  const int64_t free = folder.FreeSpace();
  if (free < 0) return std::nullopt;
  // With 100 MB free this gives 36 MB, the largest size HasRoomFor accepts.
  return free - kRoomKept;
}

std::string CopyRoom::kNotCopied(const std::string& name, const std::string& size, const fw::FolderItem& folder) {
  return name + " (" + size + ") was not copied from the device: the folder \"" + folder.NativePath() +
         "\" has only " + ByteText::Size(std::max<int64_t>(folder.FreeSpace(), 0)) +
         " free, and some room must stay free there.";
}

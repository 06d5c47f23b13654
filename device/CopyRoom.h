#pragma once
// Whether a copy from a device fits where it goes. The private folder often
// lies in a part of memory, which a copy must never fill: some room is kept
// free beside every copy, and a copy that would take it is refused before a
// byte is written, with words that name the size and the folder.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/FolderItem.h"

class CopyRoom {
 public:
  // Room left free beside every copy.
  static constexpr int64_t kRoomKept = int64_t{64} << 20;

  // Whether bytes more fit in folder with room kept; unknown room is no refusal.
  static bool HasRoomFor(const fw::FolderItem& folder, int64_t bytes);
  // The most bytes HasRoomFor takes in folder (below 0: not even none);
  // nullopt when the room is unknown.
  static std::optional<int64_t> Room(const fw::FolderItem& folder);
  // The refusal of the copy name of size (as ByteText writes it, or a
  // bound such as "more than 1.0 MB") into folder.
  static std::string kNotCopied(const std::string& name, const std::string& size, const fw::FolderItem& folder);
};

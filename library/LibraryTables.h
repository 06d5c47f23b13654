#pragma once
// The photo and album tables of a loaded library: what the readers fill, the
// thumbnail loader completes, and the windows, the copy and the export read.
// The program has one, Module1::tables, whose members the Module1 names of
// old refer to; the readers and the loader take the tables they fill, so a
// test or a fuzzing run gives each run its own, and a reset is an assignment
// of fresh ones. Shared by the cooperative threads without locks: any yield
// may change them, so the bounds-checked reads below look at every bound afresh.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/core/Array.h"
#include "framework/core/Object.h"

namespace fw {
class Picture;
}  // namespace fw

class LibraryTables {
 public:
  // iOS asset identifier to photo number.
  using Dictionary = std::unordered_map<std::string, int32_t>;

  // --- Photo table (photo 0 .. totalImages - 1) -------------------------------
  int32_t totalImages = 0;
  // Columns: 0 id, 1 rating, 2 original date, 3 digitized date (seconds since
  // 1904), 4 a further record field, 5 child count.
  fw::Array2D<uint32_t> aImageInfo;
  fw::Array<std::string> aImageName;
  fw::Array<fw::Ref<fw::Picture>> aThumbnails;
  // Image-variant records: 0 format id, 1 byte offset, 2 byte size,
  // 3 vertical padding, 4 horizontal padding, 5 height, 6 width.
  fw::Array2D<int32_t> aThumbInfo;
  // The high 32 bits of a thumbnail's byte offset, beside column 1 of
  // aThumbInfo, which holds the low 32: an iOS library's one thumbnail file
  // passes 4 GiB at its 148,986th slot. 0 for an iPod's, whose offsets are 32-bit.
  fw::Array<int32_t> aThumbOffsetHigh;
  fw::Array<std::string> aThumbFile;
  fw::Array2D<int32_t> aFullScrInfo;
  fw::Array<std::string> aFullScrFile;
  fw::Array2D<int32_t> aVideoInfo;
  fw::Array<std::string> aVideoFile;
  fw::Array2D<int32_t> aFullResInfo;
  fw::Array<std::string> aFullResFile;
  fw::Array<int32_t> aImageAddAttributesID;
  // Nil until the first DimensionImageArrays.
  fw::Ref<Dictionary> dImageUUID;

  // --- Album table (album 0 .. totalAlbums - 1; album 0 is the whole library) --
  int32_t totalAlbums = 0;
  fw::Array<std::string> aAlbumNames;
  fw::Array<int32_t> aAlbumInfo;          // photo count
  fw::Array2D<int32_t> aAlbumImages;      // (album, position) photo number
  fw::Array<std::string> aAlbumUUID;
  fw::Array2D<bool> isSelected;           // (album, position) checked for copying
  fw::Array<int32_t> aAlbumSelected;      // 0 none, 1 all, 2 some

  // --- Sizing and searching -------------------------------------------------------
  // Discards the photo table and sizes it for photos 0..n (n = -1 empties it).
  void DimensionImageArrays(int32_t n);
  // Discards the album table and sizes it for albums 0..lastAlbum, positions 0..lastPosition.
  void DimensionAlbumArrays(int32_t lastAlbum, int32_t lastPosition);
  // Lowest photo number whose id (column 0 of aImageInfo) is id; 0 when none.
  int32_t DecodeAlbumEntryID(int32_t id) const;
  // Photos checked for copying, counted once per album they are checked in.
  int32_t numSelectedImages() const;

  // --- Bounds-checked reads (a load may leave a table shorter than its counts) ----
  // The albums the table holds a row of (name, photo count and check state)
  // within totalAlbums: the loader sets the count before it sizes the table,
  // and a cancelled load empties the table but keeps the count.
  int64_t HeldAlbums() const;
  // An album's photo count (never below 0); 0 for an album without a row.
  int32_t AlbumPhotoCount(int64_t album) const;
  // The photo number at a position of an album; false when the position is
  // not one of the album's photos or the album table does not reach it.
  bool PhotoAt(int64_t album, int64_t position, int32_t& photo) const;
  // The selection table has a check box for the position of the album.
  bool HasSelectionEntry(int64_t album, int64_t position) const;
  // The positions of an album, from 0, that have a check box.
  int64_t SelectionLength(int64_t album) const;
  // The name and information tables hold a row of the photo.
  bool HoldsPhoto(int64_t photo) const;
  // The stored path of a photo's original (its full-resolution version); ""
  // when it has none or the table holds no row of it.
  std::string OriginalFile(int64_t photo) const;
};

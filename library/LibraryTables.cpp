/*
 * Sizes the photo and album tables, searches them and reads them within bounds. The two Dimension
 * methods replace the rows but leave totalImages and totalAlbums alone, so a count and its table
 * can disagree. The two walks yield as they go and test bounds again; the short readers after them
 * never yield.
 */
#include "library/LibraryTables.h"

#include <algorithm>
#include <memory>

#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"

void LibraryTables::DimensionImageArrays(int32_t n) {
  aImageInfo.Redim(-1, -1);
  aThumbInfo.Redim(-1, -1);
  aThumbOffsetHigh.Redim(-1);
  aThumbnails.Redim(-1);
  aFullResInfo.Redim(-1, -1);
  aFullScrInfo.Redim(-1, -1);
  aImageName.Redim(-1);
  aVideoInfo.Redim(-1, -1);
  aFullResFile.Redim(-1);
  aVideoFile.Redim(-1);
  aFullScrFile.Redim(-1);
  aThumbFile.Redim(-1);
  aImageAddAttributesID.Redim(-1);

  // Arguments are last indexes, not counts: 5 gives columns 0 to 5, and n = 9 gives ten photos.
  aImageInfo.Redim(n, 5);
  aThumbInfo.Redim(n, 6);
  aThumbOffsetHigh.Redim(n);
  aThumbnails.Redim(n);
  aFullResInfo.Redim(n, 6);
  aFullScrInfo.Redim(n, 6);
  aImageName.Redim(n);
  aVideoInfo.Redim(n, 6);
  aFullResFile.Redim(n);
  aVideoFile.Redim(n);
  aFullScrFile.Redim(n);
  aThumbFile.Redim(n);
  aImageAddAttributesID.Redim(n);

  // Made even for n = -1, so the map is not nil after any call.
  dImageUUID = std::make_shared<Dictionary>();
}

void LibraryTables::DimensionAlbumArrays(int32_t lastAlbum, int32_t lastPosition) {
  aAlbumImages.Redim(-1, -1);
  aAlbumNames.Redim(-1);
  aAlbumInfo.Redim(-1);
  isSelected.Redim(-1, -1);
  aAlbumSelected.Redim(-1);
  aAlbumUUID.Redim(-1);

  aAlbumImages.Redim(lastAlbum, lastPosition);
  isSelected.Redim(lastAlbum, lastPosition);
  aAlbumNames.Redim(lastAlbum);
  aAlbumInfo.Redim(lastAlbum);
  aAlbumSelected.Redim(lastAlbum);
  aAlbumUUID.Redim(lastAlbum);
}

int32_t LibraryTables::DecodeAlbumEntryID(int32_t id) const {
  // Bounds are read afresh every step: another thread may discard the table
  // while this one yields.
  for (int64_t i = 0; i <= aImageInfo.UBound(1); ++i) {
    // Ids are stored unsigned, so the cast compares the same 32 bits: a stored 4294967295 matches
    // -1. A result of 0 can also mean photo 0 itself matched.
    if (static_cast<int32_t>(aImageInfo(i, 0)) == id) return static_cast<int32_t>(i);
    fw::Thread::YieldPoint();
  }
  return 0;
}

int32_t LibraryTables::numSelectedImages() const {
  // Every bound is read again after each yield: the loader may discard the
  // album table (its clean-up keeps totalAlbums) while this one waits.
  int32_t count = 0;
  for (int32_t a = 0; a < totalAlbums; ++a) {
    if (a <= aAlbumSelected.UBound() && aAlbumSelected(a) > 0) {
      for (int32_t p = 0; a <= aAlbumInfo.UBound() && p < aAlbumInfo(a); ++p) {
        // No yield comes between these tests and the read, so the entry cannot vanish in between.
        if (a <= isSelected.UBound(1) && p <= isSelected.UBound(2) && isSelected(a, p)) ++count;
        fw::Thread::YieldPoint();
      }
    }
    fw::Thread::YieldPoint();
  }
  return count;
}

int64_t LibraryTables::HeldAlbums() const {
  // The shortest table decides: totalAlbums of 12 over emptied tables gives 0.
  const int64_t n = std::min({int64_t{totalAlbums}, aAlbumNames.Count(), aAlbumInfo.Count(), aAlbumSelected.Count()});
  return std::max<int64_t>(0, n);
}

int32_t LibraryTables::AlbumPhotoCount(int64_t album) const {
  if (album < 0 || album >= aAlbumInfo.Count()) return 0;
  return std::max<int32_t>(0, aAlbumInfo(album));
}

bool LibraryTables::PhotoAt(int64_t album, int64_t position, int32_t& photo) const {
  // AlbumPhotoCount is 0 for a negative or missing album, so such an album stops here. When the
  // result is false, photo keeps its old value.
  if (position < 0 || position >= AlbumPhotoCount(album)) return false;
  if (album > aAlbumImages.UBound(1) || position > aAlbumImages.UBound(2)) return false;
  photo = aAlbumImages(album, position);
  return true;
}

bool LibraryTables::HasSelectionEntry(int64_t album, int64_t position) const {
  return album >= 0 && position >= 0 && album <= isSelected.UBound(1) && position <= isSelected.UBound(2);
}

int64_t LibraryTables::SelectionLength(int64_t album) const {
  if (album < 0 || album > isSelected.UBound(1)) return 0;
  // An album of 5 photos whose selection row ends at position 2 gives 3.
  return std::min<int64_t>(AlbumPhotoCount(album), isSelected.UBound(2) + 1);
}

bool LibraryTables::HoldsPhoto(int64_t photo) const {
  // Only these two tables are tested; a true result says nothing about the others.
  return photo >= 0 && photo <= aImageName.UBound() && photo <= aImageInfo.UBound(1);
}

std::string LibraryTables::OriginalFile(int64_t photo) const { return aFullResFile.ValueOr(photo); }

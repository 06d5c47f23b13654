/*
 * Estimates a library's memory from its photo count and compares it with what the system reports
 * free. Fits applies one per-photo rate to both the new library and the one it replaces, and fills
 * why only when it refuses.
 */
#include "library/LibraryMemory.h"

#include "framework/core/System.h"
#include "library/ByteText.h"
#include "library/Module1.h"

int64_t LibraryMemory::BytesFor(int64_t photos, bool thumbnails) {
  return photos * (kRowBytes + (thumbnails ? kThumbnailBytes : 0));
}

bool LibraryMemory::Fits(int64_t photos, std::string& why, const LibraryTables& replaced) {
  const int64_t available = fw::System::AvailableMemory();
  // A negative reading lets the load go ahead rather than refusing it on no evidence.
  if (available < 0) return true;  // nothing to tell by
  // The library shown now is let go before this one is built.
  const int64_t free = available + BytesFor(replaced.aImageName.Count(), Module1::loadThumbnails);
  const int64_t needed = BytesFor(photos, Module1::loadThumbnails);
  if (needed <= free) return true;
  why = kTooLarge(photos, needed, free, Module1::loadThumbnails);
  return false;
}

std::string LibraryMemory::kTooLarge(int64_t photos, int64_t needed, int64_t free, bool thumbnails) {
  std::string text = "This photo library of " + std::to_string(photos) + " photos needs about " +
                     ByteText::Size(needed) + " of memory, but only " + ByteText::Size(free) +
                     " are free, so it was not loaded.";
  const int64_t bare = BytesFor(photos, false);
  // The thumbnail hint appears only where it would be enough: 10,000 photos need 99.0 MB with
  // thumbnails and 15.0 MB without, so 50 MB free gives the hint and 10 MB the other advice.
  if (thumbnails && bare <= free)
    text += " With \"Load iPod Thumbnails\" switched off in the settings it takes about " + ByteText::Size(bare) + ".";
  else
    text += " Close other programs to free memory, then refresh.";
  return text;
}

#include "library/LibraryMemory.h"

#include <cstdio>

#include "framework/System.h"
#include "library/Module1.h"

namespace {

// "3.9 GB", "640 MB": decimal units, as the system's own tools show them.
std::string SizeText(int64_t bytes) {
  char text[32];
  if (bytes >= 1000000000)
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  else
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// 400000 as "400,000".
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

int64_t LibraryMemory::BytesFor(int64_t photos, bool thumbnails) {
  return photos * (kRowBytes + (thumbnails ? kThumbnailBytes : 0));
}

bool LibraryMemory::Fits(int64_t photos, std::string& why) {
  const int64_t available = fw::System::AvailableMemory();
  if (available < 0) return true;  // nothing to tell by
  // The library shown now is let go before this one is built.
  const int64_t free = available + BytesFor(Module1::aImageName.Count(), Module1::loadThumbnails);
  const int64_t needed = BytesFor(photos, Module1::loadThumbnails);
  if (needed <= free) return true;
  why = kTooLarge(photos, needed, free, Module1::loadThumbnails);
  return false;
}

std::string LibraryMemory::kTooLarge(int64_t photos, int64_t needed, int64_t free, bool thumbnails) {
  std::string text = "This photo library of " + Grouped(photos) + " photos needs about " + SizeText(needed) +
                     " of memory, but only " + SizeText(free) + " are free, so it was not loaded.";
  const int64_t bare = BytesFor(photos, false);
  if (thumbnails && bare <= free)
    text += " With \"Load iPod Thumbnails\" switched off in the settings it takes about " + SizeText(bare) + ".";
  else
    text += " Close other programs to free memory, then refresh.";
  return text;
}

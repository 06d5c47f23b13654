#pragma once
// What a loaded library takes of memory, told before it is loaded: a library
// the machine cannot hold is refused with a message, rather than the program
// being killed by the system half-way through the load.
#include <cstdint>
#include <string>

#include "library/LibraryTables.h"
#include "library/Module1.h"

class LibraryMemory {
 public:
  // Measured per photo of a loaded library (150,000 iPod photos peak at
  // 1.44 GB, 400,000 of an iOS library's likewise): its 50 x 41 thumbnail
  // picture, and its rows in the photo and album tables.
  static constexpr int64_t kThumbnailBytes = 8400;
  static constexpr int64_t kRowBytes = 1500;

  // The memory a library of photos takes, with or without its thumbnails.
  static int64_t BytesFor(int64_t photos, bool thumbnails);
  // Whether a library of photos fits in the memory the machine has free now
  // (the library it replaces in replaced counted as free); otherwise why, for the user.
  static bool Fits(int64_t photos, std::string& why, const LibraryTables& replaced = Module1::tables);

  static std::string kTooLarge(int64_t photos, int64_t needed, int64_t free, bool thumbnails);
};

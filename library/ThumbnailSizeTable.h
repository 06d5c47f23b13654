#pragma once
// Where a decoded thumbnail slot goes in the 50 x 41 thumbnail picture, by
// the slot's byte size. The pixel format and decoded size of each size come
// from the decoders' own table (imaging/Module1Decoders.h).
#include <cstdint>
#include <string_view>

#include "framework/MemoryBlock.h"
#include "framework/Object.h"
#include "framework/Picture.h"

struct ThumbnailPlacement {
  int32_t byteSize;
  bool blackFill;  // the whole picture black first
  bool scaled;     // the decoded image squeezed into the rectangle, else drawn at its own size
  int32_t left, top, width, height;
  bool outline;    // a black one-pixel frame over the outermost pixels afterwards
};

class ThumbnailSizeTable {
 public:
  static constexpr int32_t kWidth = 50;
  static constexpr int32_t kHeight = 41;

  // The row of a disk-mode thumbnail slot, or nullptr for a size it does not draw.
  static const ThumbnailPlacement* Find(int32_t byteSize);
  // The slot's bytes needed by its decoder (0 when the size has no row).
  static int64_t BytesNeeded(int32_t byteSize);
  // A new 50 x 41 picture drawn from the slot's little-endian words; nil for
  // a size without a row or a slot too short for its decoder.
  static fw::Ref<fw::Picture> Build(std::string_view slot, int32_t byteSize);
  // A new 50 x 41 picture, all black.
  static fw::Ref<fw::Picture> BlackPicture();
};

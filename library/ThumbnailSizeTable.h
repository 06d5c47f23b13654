#pragma once
// The 50 x 41 thumbnail pictures drawn from thumbnail slots. Which sizes a
// builder draws, their pixel format, decoded size and placement are rows of
// the table of stored formats (imaging/StoredFormatTable.h); user picks the
// builder's rows (kUsedByCreateThumPics or kUsedBySQLCreateThumbPics).
#include <cstdint>
#include <string_view>

#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"
#include "imaging/StoredFormatTable.h"

class ThumbnailSizeTable {
 public:
  static constexpr int32_t kWidth = 50;
  static constexpr int32_t kHeight = 41;

  // The row of a thumbnail slot of that size and format number, or nullptr
  // for one the builder does not draw.
  static const StoredFormat* Find(int32_t byteSize, int32_t formatId = 0,
                                  const StoredFormatTable& formats = StoredFormatTable::Standard(),
                                  uint32_t user = kUsedByCreateThumPics);
  // The slot's bytes needed by its decoder (0 when it is not drawn).
  static int64_t BytesNeeded(int32_t byteSize, int32_t formatId = 0,
                             const StoredFormatTable& formats = StoredFormatTable::Standard(),
                             uint32_t user = kUsedByCreateThumPics);
  // A new 50 x 41 picture drawn from the slot's little-endian words; nil for
  // a size not drawn or a slot too short for its decoder.
  static fw::Ref<fw::Picture> Build(std::string_view slot, int32_t byteSize,
                                    const StoredFormatTable& formats = StoredFormatTable::Standard(),
                                    uint32_t user = kUsedByCreateThumPics);
  // The same for a row of Find, already looked up.
  static fw::Ref<fw::Picture> Build(std::string_view slot, const StoredFormat& format);
  // A new 50 x 41 picture, all black.
  static fw::Ref<fw::Picture> BlackPicture();
  // Says that count thumbnails are about to be made, so their memory is
  // taken for that many at once; 0 when no more are coming.
  static void ExpectThumbnails(int32_t count);
};

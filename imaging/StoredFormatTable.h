#pragma once
// The one table of the versions a device stores of a photo. A row is known by
// the record's byte size and, where two formats share a size, by the format
// number the record carries (the one in its .ithmb file's name). It says how
// the pixels are laid out and decoded, which view of the photo the version
// is (thumbnail, screen, TV output), which callers decode it, how the loader
// files the record and its path, and where a thumbnail lands in the 50 x 41
// picture. A new device generation is a new row.
//
// A few rows match records by other fields than the size: the TV records
// known by their geometry and the high-resolution screen formats known by
// format number. They are tried, in table order, only for sizes no row has.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"

enum class PixelLayout {
  RGB565,        // 5-6-5 words, row after row
  RGB565Turned,  // 5-6-5 words, column after column from the right-most
  RGB555,        // x-5-5-5 words, row after row
  BGRX32,        // bytes blue, green, red, unused
  TVFrame,       // a 720 x 480 frame or a JPEG file, told apart by content
  ImageFile,     // a whole image file of its own, opened as a picture
};

enum class StoredView { Thumbnail, Screen, TV };

// Who uses a row.
enum FormatUser : uint32_t {
  kUsedByPreview = 1u << 0,
  kUsedByQuickSave = 1u << 1,
  kUsedByCopy = 1u << 2,
  kUsedByCreateThumPics = 1u << 3,
  kUsedBySQLCreateThumbPics = 1u << 4,
  // The Photo Database reader files records of this row into the photo's views.
  kFiledByPhotoDatabase = 1u << 5,
};

// How a row's record is matched.
enum class FormatMatch {
  BySize,        // byte size, then format number among the rows of that size (0: any other)
  ByFormatId,    // format number, for a size no row has
  ByTVGeometry,  // alternative size 307200 with a height of 480 or a width of 640
};

// Whether a record replaces what the photo's view already holds.
enum class Taking {
  Always,         // the last record of the view stays
  WhileEmpty,     // only while the view's format number is 0
  OverLowerRank,  // only over a held version of lower rank (one of no row ranks 0)
};

// Where a decoded thumbnail goes in the 50 x 41 picture.
struct ThumbnailPlacement {
  bool blackFill;  // the whole picture black first
  bool scaled;     // the decoded image squeezed into the rectangle, else drawn at its own size
  int32_t left, top, width, height;
  bool outline;    // a black one-pixel frame over the outermost pixels afterwards
};

using RGBDecoder = fw::Ref<fw::Picture> (*)(const fw::MemoryBlock& block, int32_t width, int32_t height);

struct StoredFormat {
  // A row of the main fields; the rest keep their defaults.
  static StoredFormat Of(FormatMatch match, int32_t byteSize, int32_t formatId, int32_t width, int32_t height,
                         PixelLayout layout, bool bigEndian, StoredView view, uint32_t users, RGBDecoder decoder) {
    StoredFormat f;
    f.match = match;
    f.byteSize = byteSize;
    f.formatId = formatId;
    f.width = width;
    f.height = height;
    f.layout = layout;
    f.bigEndian = bigEndian;
    f.view = view;
    f.users = users;
    f.decoder = decoder;
    return f;
  }

  FormatMatch match = FormatMatch::BySize;
  int32_t byteSize = 0;  // BySize rows
  int32_t formatId = 0;  // BySize: 0 for any number without a row of its own; ByFormatId: the number
  int32_t width = 0, height = 0;  // of the decoded picture (the decoder's arguments for a TV frame)
  PixelLayout layout = PixelLayout::RGB565;
  bool bigEndian = false;  // the block is set big-endian just before decoding
  StoredView view = StoredView::Screen;
  uint32_t users = 0;            // FormatUser bits
  RGBDecoder decoder = nullptr;  // RGB layouts only
  Taking taking = Taking::Always;
  int32_t rank = 0;
  bool sizeFromAlternative = false;  // column 2 is the record's alternative byte size
  bool convertedPath = false;        // the path is stored with "/" for the device's ":"
  bool copiesPhotoFile = false;      // the loader hands the stored path to CopyPhotoFiles
  std::optional<ThumbnailPlacement> thumbnail;

  // Bytes its decoder reads (0 for layouts not decoded from a slot by size).
  int64_t BytesNeeded() const;
};

class StoredFormatTable {
 public:
  explicit StoredFormatTable(std::vector<StoredFormat> rows);

  // The formats of every device generation the program reads.
  static const StoredFormatTable& Standard();
  // Its rows, for a table that adds to them.
  static std::vector<StoredFormat> StandardRows();

  const std::vector<StoredFormat>& Rows() const { return rows_; }

  // The BySize row of a byte size for a format number: the size's row of
  // that number, else its row for any number; nullptr when there is none.
  const StoredFormat* BySize(int32_t byteSize, int32_t formatId) const;
  // The same, but nullptr unless the row is one of user's (a FormatUser bit).
  const StoredFormat* ForUser(int32_t byteSize, int32_t formatId, uint32_t user) const;

  // The row of user that a record belongs to: by size when the size has a
  // row of user, else the first other row of user that matches the record.
  const StoredFormat* ForRecord(uint32_t user, int32_t byteSize, int32_t formatId, int32_t altByteSize,
                                int32_t height, int32_t width) const;

  // The rank of what a view's record holds (its column 2 and column 0).
  int32_t RankOf(int32_t heldByteSize, int32_t heldFormatId) const;

 private:
  std::vector<StoredFormat> rows_;
  // (byte size, row) of the BySize rows, sorted: every record of a load is
  // looked up here, so the search is a binary one.
  std::vector<std::pair<int32_t, size_t>> bySize_;
  std::vector<size_t> others_;  // the rows matched otherwise, in table order
};

// Sets the block's byte order for the row and decodes it with the row's
// decoder at the row's size; nil for a row without an RGB decoder.
fw::Ref<fw::Picture> DecodeStoredVersion(fw::MemoryBlock& block, const StoredFormat& format);

#include "imaging/StoredFormatTable.h"

#include <algorithm>
#include <utility>

#include "imaging/Module1Decoders.h"

namespace {

constexpr uint32_t kScreenUsers = kUsedByPreview | kUsedByQuickSave | kUsedByCopy | kFiledByPhotoDatabase;
constexpr uint32_t kBothBuilders = kUsedByCreateThumPics | kUsedBySQLCreateThumbPics | kFiledByPhotoDatabase;

// Thumbnails are placed by one centring rule: x = (50 - w) / 2, y = (41 - h) / 2,
// the fraction dropped, for the drawn width and height.
constexpr ThumbnailPlacement kSquashed{true, true, 0, 0, 50, 41, false};
constexpr ThumbnailPlacement kSquare{true, true, 4, 0, 41, 41, false};

StoredFormat Rgb(int32_t byteSize, int32_t formatId, int32_t width, int32_t height, PixelLayout layout, bool bigEndian,
                 StoredView view, uint32_t users, RGBDecoder decoder) {
  StoredFormat f =
      StoredFormat::Of(FormatMatch::BySize, byteSize, formatId, width, height, layout, bigEndian, view, users, decoder);
  // Thumbnail paths are always stored in "/" form: the thumbnail stage splits them at "/".
  f.convertedPath = view == StoredView::Thumbnail;
  return f;
}

StoredFormat Thumb(int32_t byteSize, int32_t width, int32_t height, PixelLayout layout, uint32_t users,
                   ThumbnailPlacement placement) {
  StoredFormat f = Rgb(byteSize, 0, width, height, layout, false, StoredView::Thumbnail, users,
                       layout == PixelLayout::RGB555 ? &Module1::DrawRGB555 : &Module1::DrawRGB565);
  f.thumbnail = placement;
  return f;
}

std::vector<StoredFormat> MakeStandardRows() {
  std::vector<StoredFormat> rows;
  // TV output: a packed or planar 720 x 480 frame, or a JPEG file.
  StoredFormat tv = StoredFormat::Of(FormatMatch::BySize, 691200, 0, 720, 480, PixelLayout::TVFrame, false,
                                     StoredView::TV, kScreenUsers, nullptr);
  rows.push_back(tv);

  // Screen images.
  StoredFormat s614400 =
      Rgb(614400, 0, 640, 480, PixelLayout::RGB555, false, StoredView::Screen, kScreenUsers, &Module1::DrawRGB555);
  s614400.convertedPath = true;
  s614400.copiesPhotoFile = true;
  rows.push_back(s614400);

  // The 32-bit screen keeps the record's second size in column 2, and no
  // 320 x 240 5-6-5 screen replaces it.
  StoredFormat s307200 = Rgb(307200, 0, 320, 240, PixelLayout::BGRX32, false, StoredView::Screen, kScreenUsers,
                             &Module1::DrawRGB_32BPP);
  s307200.sizeFromAlternative = true;
  s307200.rank = 3;
  rows.push_back(s307200);

  // Two 5-6-5 slots of 153600 bytes: the fourth nano stores a portrait
  // 240 x 320 slot (format 1083) beside its 320 x 240 one. The first
  // 320 x 240 slot stays; the portrait one is kept only where there is no other.
  StoredFormat portrait =
      Rgb(153600, 1083, 240, 320, PixelLayout::RGB565, false, StoredView::Screen, kScreenUsers, &Module1::DrawRGB565);
  portrait.taking = Taking::OverLowerRank;
  portrait.rank = 1;
  rows.push_back(portrait);
  StoredFormat s153600 =
      Rgb(153600, 0, 320, 240, PixelLayout::RGB565, false, StoredView::Screen, kScreenUsers, &Module1::DrawRGB565);
  s153600.taking = Taking::OverLowerRank;
  s153600.rank = 2;
  rows.push_back(s153600);

  rows.push_back(Rgb(77440, 0, 220, 176, PixelLayout::RGB565Turned, true, StoredView::Screen, kScreenUsers,
                     &Module1::DrawRGB565_90));
  rows.push_back(
      Rgb(524288, 0, 512, 512, PixelLayout::RGB565, false, StoredView::Screen, kScreenUsers, &Module1::DrawRGB565));
  rows.push_back(
      Rgb(46464, 0, 176, 132, PixelLayout::RGB565, true, StoredView::Screen, kScreenUsers, &Module1::DrawRGB565));

  // Thumbnails. A 160 x 120 thumbnail never replaces another one.
  StoredFormat t38400 = Thumb(38400, 160, 120, PixelLayout::RGB555,
                              kUsedByCreateThumPics | kFiledByPhotoDatabase, kSquashed);
  t38400.taking = Taking::WhileEmpty;
  rows.push_back(t38400);
  rows.push_back(Thumb(12800, 80, 80, PixelLayout::RGB565, kUsedByCreateThumPics | kFiledByPhotoDatabase, kSquare));
  rows.push_back(Thumb(8192, 64, 64, PixelLayout::RGB565, kBothBuilders, kSquare));
  rows.push_back(Thumb(6160, 56, 55, PixelLayout::RGB555, kBothBuilders, kSquare));
  rows.push_back(Thumb(4100, 50, 41, PixelLayout::RGB565, kBothBuilders, {false, false, 0, 0, 50, 41, true}));
  rows.push_back(Thumb(3108, 42, 37, PixelLayout::RGB565, kBothBuilders, {true, false, 4, 2, 42, 37, false}));
  rows.push_back(Thumb(2520, 42, 30, PixelLayout::RGB565, kBothBuilders, {true, false, 4, 5, 42, 30, false}));
  // The iOS library's thumbnails; a Photo Database does not file them.
  rows.push_back(Thumb(28800, 120, 120, PixelLayout::RGB555, kUsedBySQLCreateThumbPics, kSquashed));

  // Sizes without a row of their own: TV records by their geometry, then
  // the iOS devices' high-resolution photo files by format number.
  StoredFormat tvByGeometry = tv;
  tvByGeometry.match = FormatMatch::ByTVGeometry;
  tvByGeometry.byteSize = 0;
  rows.push_back(tvByGeometry);
  for (int32_t id : {4005, 4006, 4035}) {
    StoredFormat high = StoredFormat::Of(FormatMatch::ByFormatId, 0, id, 0, 0, PixelLayout::ImageFile, false,
                                         StoredView::Screen, kScreenUsers, nullptr);
    high.convertedPath = true;
    rows.push_back(high);
  }
  return rows;
}

bool Matches(const StoredFormat& f, int32_t formatId, int32_t altByteSize, int32_t height, int32_t width) {
  switch (f.match) {
    case FormatMatch::BySize: break;
    case FormatMatch::ByFormatId: return f.formatId == formatId;
    case FormatMatch::ByTVGeometry: return altByteSize == 307200 && (height == 480 || width == 640);
  }
  return false;
}

}  // namespace

int64_t StoredFormat::BytesNeeded() const {
  switch (layout) {
    case PixelLayout::RGB565:
    case PixelLayout::RGB565Turned:
    case PixelLayout::RGB555: return int64_t{width} * height * 2;
    case PixelLayout::BGRX32: return int64_t{width} * height * 4;
    case PixelLayout::TVFrame:
    case PixelLayout::ImageFile: return 0;
  }
  return 0;
}

StoredFormatTable::StoredFormatTable(std::vector<StoredFormat> rows) : rows_(std::move(rows)) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].match == FormatMatch::BySize) bySize_.emplace_back(rows_[i].byteSize, i);
    else others_.push_back(i);
  }
  // Stable: among rows of one size the table's order stays.
  std::stable_sort(bySize_.begin(), bySize_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<StoredFormat> StoredFormatTable::StandardRows() { return MakeStandardRows(); }

const StoredFormatTable& StoredFormatTable::Standard() {
  static const StoredFormatTable table(MakeStandardRows());
  return table;
}

const StoredFormat* StoredFormatTable::BySize(int32_t byteSize, int32_t formatId) const {
  auto it = std::lower_bound(bySize_.begin(), bySize_.end(), byteSize,
                             [](const auto& entry, int32_t size) { return entry.first < size; });
  const StoredFormat* any = nullptr;
  for (; it != bySize_.end() && it->first == byteSize; ++it) {
    const StoredFormat& f = rows_[it->second];
    if (f.formatId != 0 && f.formatId == formatId) return &f;
    if (f.formatId == 0 && !any) any = &f;
  }
  return any;
}

const StoredFormat* StoredFormatTable::ForUser(int32_t byteSize, int32_t formatId, uint32_t user) const {
  const StoredFormat* f = BySize(byteSize, formatId);
  return f && (f->users & user) ? f : nullptr;
}

const StoredFormat* StoredFormatTable::ForRecord(uint32_t user, int32_t byteSize, int32_t formatId,
                                                 int32_t altByteSize, int32_t height, int32_t width) const {
  // A size with a row is decided by that row alone, whatever the other fields say.
  if (const StoredFormat* f = ForUser(byteSize, formatId, user)) return f;
  for (size_t i : others_) {
    const StoredFormat& f = rows_[i];
    if ((f.users & user) && Matches(f, formatId, altByteSize, height, width)) return &f;
  }
  return nullptr;
}

int32_t StoredFormatTable::RankOf(int32_t heldByteSize, int32_t heldFormatId) const {
  const StoredFormat* f = BySize(heldByteSize, heldFormatId);
  return f ? f->rank : 0;
}

fw::Ref<fw::Picture> DecodeStoredVersion(fw::MemoryBlock& block, const StoredFormat& format) {
  if (!format.decoder) return nullptr;
  block.LittleEndian = !format.bigEndian;
  return format.decoder(block, format.width, format.height);
}

#include "library/ThumbnailSizeTable.h"

#include <algorithm>

#include "imaging/Module1Decoders.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

// x = (50 - w) / 2, y = (41 - h) / 2 with the fraction dropped.
constexpr ThumbnailPlacement kRows[] = {
    {38400, true, true, 0, 0, 50, 41, false},
    {12800, true, true, 4, 0, 41, 41, false},
    {8192, true, true, 4, 0, 41, 41, false},
    {6160, true, true, 4, 0, 41, 41, false},
    {4100, false, false, 0, 0, 50, 41, true},
    {3108, true, false, 4, 2, 42, 37, false},
    {2520, true, false, 4, 5, 42, 30, false},
};

const Module1::ThumbFormat* FormatFor(int32_t byteSize) {
  return Module1::FormatForByteSize(byteSize, Module1::kUsedByCreateThumPics);
}

void Fill(fw::Picture& pic, uint32_t argb) {
  for (int y = 0; y < pic.Height(); ++y) std::fill_n(pic.RGBSurface().Row(y), pic.Width(), argb);
}

// Draws the picture in one pass over its rows: src with its top left at
// (left, top), clipped; black around it when blackFill; then the black
// outline. Each row of either picture is fetched once.
void Compose(fw::Picture& dst, const fw::Picture& src, const ThumbnailPlacement& row) {
  const int w = dst.Width(), h = dst.Height();
  const int x0 = std::max(0, row.left), x1 = std::min(w, row.left + src.Width());
  for (int y = 0; y < h; ++y) {
    uint32_t* to = dst.RGBSurface().Row(y);
    const int sy = y - row.top;
    const bool covered = sy >= 0 && sy < src.Height() && x0 < x1;
    if (row.blackFill) {
      if (!covered) {
        std::fill_n(to, w, kBlack);
        continue;
      }
      std::fill_n(to, x0, kBlack);
      std::fill_n(to + x1, w - x1, kBlack);
    }
    if (covered) {
      const uint32_t* from = src.RGBSurface().Row(sy) + (x0 - row.left);
      // The decoders' pictures are opaque: their words copy as they are.
      std::copy(from, from + (x1 - x0), to + x0);
    }
    if (row.outline) {
      if (y == 0 || y == h - 1) {
        std::fill_n(to, w, kBlack);
      } else {
        to[0] = kBlack;
        to[w - 1] = kBlack;
      }
    }
  }
}

}  // namespace

const ThumbnailPlacement* ThumbnailSizeTable::Find(int32_t byteSize) {
  for (const ThumbnailPlacement& row : kRows)
    if (row.byteSize == byteSize) return FormatFor(byteSize) ? &row : nullptr;
  return nullptr;
}

int64_t ThumbnailSizeTable::BytesNeeded(int32_t byteSize) {
  const Module1::ThumbFormat* f = Find(byteSize) ? FormatFor(byteSize) : nullptr;
  return f ? int64_t{f->width} * f->height * (f->layout == Module1::PixelLayout::BGRX32 ? 4 : 2) : 0;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::Build(fw::MemoryBlock& block, int32_t byteSize) {
  const ThumbnailPlacement* row = Find(byteSize);
  if (!row) return nullptr;
  // Slots are little-endian whatever the decoders' table says of screens.
  block.LittleEndian = true;
  const Module1::ThumbFormat* format = FormatFor(byteSize);
  fw::Ref<fw::Picture> decoded = format->decoder(block, format->width, format->height);
  if (!decoded) return nullptr;
  if (row->scaled && (decoded->Width() != row->width || decoded->Height() != row->height)) {
    decoded = decoded->Scaled(row->width, row->height);
    if (!decoded) return nullptr;
  }
  auto pic = std::make_shared<fw::Picture>(kWidth, kHeight);
  Compose(*pic, *decoded, *row);
  return pic;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::BlackPicture() {
  auto pic = std::make_shared<fw::Picture>(kWidth, kHeight);
  Fill(*pic, kBlack);
  return pic;
}

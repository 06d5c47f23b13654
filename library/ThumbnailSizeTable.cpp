#include "library/ThumbnailSizeTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "framework/core/CpuFeatures.h"
#include "imaging/Module1Decoders.h"
#include "imaging/StoredFormatTable.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define KP_THUMB_SSE2 1
#endif

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
// What a new picture shows where nothing is drawn on it.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// --- 5-6-5 slots straight into the thumbnail ------------------------------------
//
// The slots drawn at their own size are 5-6-5, and their pixels land in the
// thumbnail unchanged, so they are decoded into its rows in place (with the
// decoders' own row step) rather than into a picture of their own that is
// then copied.

// n copies of v.
inline void Fill(uint32_t* to, int n, uint32_t v) {
  int i = 0;
#if defined(KP_THUMB_SSE2)
  if (n >= 4 && fw::Simd() >= fw::SimdLevel::kSse2) {
    const __m128i vv = _mm_set1_epi32(static_cast<int>(v));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), vv);
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 4), vv);
    return;
  }
#endif
  for (; i < n; ++i) to[i] = v;
}

// Where a source of w x h pixels lands in the thumbnail: columns x0 to x1
// and rows y0 to y1 (ends excluded); no rows when no column is covered.
struct Span {
  int x0, x1, y0, y1;
};

Span SpanOf(const ThumbnailPlacement& row, int w, int h) {
  constexpr int kW = ThumbnailSizeTable::kWidth, kH = ThumbnailSizeTable::kHeight;
  Span s{std::max(0, row.left), std::min(kW, row.left + w), kH, kH};
  if (s.x0 < s.x1) {
    s.y0 = std::clamp(row.top, 0, kH);
    s.y1 = std::clamp(row.top + h, s.y0, kH);
  }
  return s;
}

// Ground where nothing is drawn, the drawn pixels of each covered row from
// draw(to, source row, count), then the outline. Each pixel is stored once;
// the rows are reached without asking the picture for each one, and the
// uncovered rows above and below are filled as one run each.
template <class DrawFn>
void PaintRows(fw::Picture& dst, const ThumbnailPlacement& row, Span span, DrawFn draw) {
  const int w = dst.Width(), h = dst.Height();
  const uint32_t ground = row.blackFill ? kBlack : kWhite;
  fw::RGBSurface& surface = dst.RGBSurface();
  uint32_t* const first = surface.Row(0);
  const bool packed = surface.Row(h - 1) == first + ptrdiff_t(h - 1) * w;
  auto rowAt = [&](int y) { return packed ? first + ptrdiff_t(y) * w : surface.Row(y); };
  auto groundRows = [&](int from, int to) {
    if (packed) {
      if (from < to) Fill(rowAt(from), (to - from) * w, ground);
    } else {
      for (int y = from; y < to; ++y) Fill(rowAt(y), w, ground);
    }
  };
  groundRows(0, span.y0);
  for (int y = span.y0; y < span.y1; ++y) {
    uint32_t* to = rowAt(y);
    Fill(to, span.x0, ground);
    draw(to + span.x0, y - row.top, span.x1 - span.x0);
    Fill(to + span.x1, w - span.x1, ground);
  }
  groundRows(span.y1, h);
  if (row.outline) {
    Fill(rowAt(0), w, kBlack);
    Fill(rowAt(h - 1), w, kBlack);
    for (int y = 1; y < h - 1; ++y) {
      uint32_t* to = rowAt(y);
      to[0] = kBlack;
      to[w - 1] = kBlack;
    }
  }
}

fw::Ref<fw::Picture> NewThumbnail() {
  return fw::Picture::NewUninitializedPacked(ThumbnailSizeTable::kWidth, ThumbnailSizeTable::kHeight);
}

// The row step of a 16-bit decoder of the table, for a slot's little-endian
// words; nullptr for any other decoder.
using RowStep = void (*)(const uint8_t*, uint32_t*, int32_t);
RowStep RowStepOf(RGBDecoder decoder) {
  if (decoder == &Module1::DrawRGB565) return &Module1::DrawRGB565Row;
  if (decoder == &Module1::DrawRGB555) return &Module1::DrawRGB555Row;
  return nullptr;
}

// A picture of width x height to decode a slot into before it is scaled,
// the same one again for every slot of that size: one slot after another
// is decoded and scaled, and the picture is never handed out.
fw::Picture* ScratchPicture(int width, int height) {
  thread_local fw::Ref<fw::Picture> scratch;
  if (!scratch || scratch->Width() != width || scratch->Height() != height)
    scratch = fw::Picture::NewUninitialized(width, height);
  return scratch.get();
}

}  // namespace

const StoredFormat* ThumbnailSizeTable::Find(int32_t byteSize, int32_t formatId, const StoredFormatTable& formats,
                                             uint32_t user) {
  const StoredFormat* f = formats.ForUser(byteSize, formatId, user);
  return f && f->thumbnail && f->decoder ? f : nullptr;
}

int64_t ThumbnailSizeTable::BytesNeeded(int32_t byteSize, int32_t formatId, const StoredFormatTable& formats,
                                        uint32_t user) {
  const StoredFormat* f = Find(byteSize, formatId, formats, user);
  return f ? f->BytesNeeded() : 0;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::Build(std::string_view slot, int32_t byteSize,
                                               const StoredFormatTable& formats, uint32_t user) {
  const StoredFormat* format = Find(byteSize, 0, formats, user);
  return format ? Build(slot, *format) : nullptr;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::Build(std::string_view slot, const StoredFormat& f) {
  const StoredFormat* format = &f;
  if (!format->thumbnail || !format->decoder) return nullptr;
  const ThumbnailPlacement& row = *format->thumbnail;
  // A slot too short for its decoder gives nothing, as the decoder would.
  if (static_cast<int64_t>(slot.size()) < format->BytesNeeded()) return nullptr;

  if (!row.scaled && format->layout == PixelLayout::RGB565) {
    // Slots are little-endian whatever the table says of screens.
    auto pic = NewThumbnail();
    if (!pic) return nullptr;
    const auto* src = reinterpret_cast<const uint8_t*>(slot.data());
    const int sw = format->width;
    PaintRows(*pic, row, SpanOf(row, sw, format->height), [&](uint32_t* to, int sy, int count) {
      Module1::DrawRGB565Row(src + (int64_t(sy) * sw + (std::max(0, row.left) - row.left)) * 2, to, count);
    });
    return pic;
  }

  // A scaled 16-bit slot: decoded row by row into one picture used again for
  // every slot, then scaled straight into the thumbnail's own pixels (no
  // copy of the slot, no decoded or scaled picture of its own per slot).
  const RowStep step = RowStepOf(format->decoder);
  const bool inside = row.left >= 0 && row.top >= 0 && row.width > 0 && row.height > 0 &&
                      row.left + row.width <= kWidth && row.top + row.height <= kHeight;
  if (row.scaled && step && inside) {
    fw::Picture* decoded = ScratchPicture(format->width, format->height);
    auto pic = NewThumbnail();
    if (!decoded || !pic) return nullptr;
    const auto* src = reinterpret_cast<const uint8_t*>(slot.data());
    // The rows are reached from the first one, a row's step apart, when the
    // picture lays them out so, rather than asked for one by one.
    fw::RGBSurface& surface = decoded->RGBSurface();
    const int32_t h = format->height;
    uint32_t* const first = surface.Row(0);
    const ptrdiff_t step1 = h > 1 ? surface.Row(1) - first : 0;
    const bool even = h > 1 && surface.Row(h - 1) == first + step1 * (h - 1);
    for (int32_t y = 0; y < h; ++y)
      step(src + int64_t(y) * format->width * 2, even ? first + step1 * y : surface.Row(y), format->width);
    if (!decoded->ScaleInto(*pic, row.left, row.top, row.width, row.height)) return nullptr;
    // The ground around it; the scaled pixels stay as they are.
    PaintRows(*pic, row, SpanOf(row, row.width, row.height), [](uint32_t*, int, int) {});
    return pic;
  }

  fw::MemoryBlock block = fw::MemoryBlock::FromString(slot);
  block.LittleEndian = true;
  fw::Ref<fw::Picture> decoded = format->decoder(block, format->width, format->height);
  if (!decoded) return nullptr;
  if (row.scaled && (decoded->Width() != row.width || decoded->Height() != row.height)) {
    decoded = decoded->Scaled(row.width, row.height);
    if (!decoded) return nullptr;
  }
  auto pic = NewThumbnail();
  if (!pic) return nullptr;
  const fw::Picture& src = *decoded;
  const Span span = SpanOf(row, src.Width(), src.Height());
  PaintRows(*pic, row, span, [&](uint32_t* to, int sy, int count) {
    // The decoders' pictures are opaque: their words copy as they are.
    const uint32_t* from = src.RGBSurface().Row(sy) + (span.x0 - row.left);
    std::copy(from, from + count, to);
  });
  return pic;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::BlackPicture() {
  auto pic = NewThumbnail();
  if (!pic) return nullptr;
  for (int y = 0; y < pic->Height(); ++y) std::fill_n(pic->RGBSurface().Row(y), pic->Width(), kBlack);
  return pic;
}

void ThumbnailSizeTable::ExpectThumbnails(int32_t count) { fw::Picture::ExpectPacked(count, kWidth, kHeight); }

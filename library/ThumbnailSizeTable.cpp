#include "library/ThumbnailSizeTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "imaging/Module1Decoders.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define KP_THUMB_SSE2 1
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// The wider decoder is compiled alongside and chosen at run time.
#define KP_THUMB_AVX2 1
#define KP_THUMB_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
// What a new picture shows where nothing is drawn on it.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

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

// --- 5-6-5 words straight into the thumbnail ------------------------------------
//
// The slots drawn at their own size are 5-6-5, and their pixels land in the
// thumbnail unchanged, so they are decoded into its rows in place rather
// than into a picture of their own that is then copied. Each channel widens
// as the decoders widen it: floor(c * 255 / 31) and floor(c * 255 / 63).

struct WidenTables {
  uint8_t five[32];
  uint8_t six[64];
};

constexpr WidenTables MakeWidenTables() {
  WidenTables t{};
  for (int c = 0; c < 32; ++c) t.five[c] = static_cast<uint8_t>(c * 255 / 31);
  for (int c = 0; c < 64; ++c) t.six[c] = static_cast<uint8_t>(c * 255 / 63);
  return t;
}

constexpr WidenTables kWiden = MakeWidenTables();

inline uint32_t Widen565(uint32_t v) {
  return kBlack | (uint32_t(kWiden.five[v >> 11]) << 16) | (uint32_t(kWiden.six[(v >> 5) & 0x3F]) << 8) |
         kWiden.five[v & 0x1F];
}

// n little-endian words from src as opaque pixels, one at a time.
void Row565Scalar(const uint8_t* src, uint32_t* out, int n) {
  for (int x = 0; x < n; ++x) out[x] = Widen565(src[2 * x] | (uint32_t(src[2 * x + 1]) << 8));
}

#if defined(KP_THUMB_SSE2)
// A high multiply gives the same floors: (c << 9) * 1053 >> 16 for five
// bits, (c << 5) * 8290 >> 16 for six (every word is checked in the tests).
// Red, green and blue end up as 16-bit lanes b | g << 8 and r | 0xFF00,
// which interleave into the picture's words.
void Row565Sse2(const uint8_t* src, uint32_t* out, int n) {
  if (n < 8) return Row565Scalar(src, out, n);
  const __m128i five = _mm_set1_epi16(1053), six = _mm_set1_epi16(8290);
  const __m128i top5 = _mm_set1_epi16(0x3E00), green = _mm_set1_epi16(0x07E0);
  const __m128i alpha = _mm_set1_epi16(static_cast<short>(0xFF00));
  auto eight = [&](int at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * at));
    const __m128i r = _mm_mulhi_epu16(_mm_and_si128(_mm_srli_epi16(v, 2), top5), five);
    const __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, green), six);
    const __m128i b = _mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(v, 9), top5), five);
    const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    const __m128i ra = _mm_or_si128(r, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 4), _mm_unpackhi_epi16(bg, ra));
  };
  int x = 0;
  for (; x + 8 <= n; x += 8) eight(x);
  // The last few pixels again with the eight before them, rather than one by one.
  if (x < n) eight(n - 8);
}
#endif

#if defined(KP_THUMB_AVX2)
KP_THUMB_TARGET_AVX2 void Row565Avx2(const uint8_t* src, uint32_t* out, int n) {
  if (n < 16) return Row565Sse2(src, out, n);
  const __m256i five = _mm256_set1_epi16(1053), six = _mm256_set1_epi16(8290);
  const __m256i top5 = _mm256_set1_epi16(0x3E00), green = _mm256_set1_epi16(0x07E0);
  const __m256i alpha = _mm256_set1_epi16(static_cast<short>(0xFF00));
  auto sixteen = [&](int at) KP_THUMB_TARGET_AVX2 {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * at));
    const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(v, 2), top5), five);
    const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(v, green), six);
    const __m256i b = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 9), top5), five);
    const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
    const __m256i ra = _mm256_or_si256(r, alpha);
    // The unpacks work within each half: pixels 0-3 | 8-11 and 4-7 | 12-15.
    const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  };
  int x = 0;
  for (; x + 16 <= n; x += 16) sixteen(x);
  if (x < n) sixteen(n - 16);
}
#endif

using RowFn = void (*)(const uint8_t*, uint32_t*, int);

ThumbnailSizeTable::Kernels g_ceiling = ThumbnailSizeTable::Kernels::kAvx2;

ThumbnailSizeTable::Kernels Supported() {
  static const ThumbnailSizeTable::Kernels best = [] {
#if defined(KP_THUMB_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ThumbnailSizeTable::Kernels::kAvx2;
#endif
#if defined(KP_THUMB_SSE2)
    return ThumbnailSizeTable::Kernels::kSse2;
#else
    return ThumbnailSizeTable::Kernels::kPortable;
#endif
  }();
  return best;
}

// The widest row decoder this processor runs, up to the ceiling.
RowFn Row565() {
  switch (std::min(Supported(), g_ceiling)) {
#if defined(KP_THUMB_AVX2)
    case ThumbnailSizeTable::Kernels::kAvx2: return &Row565Avx2;
#endif
#if defined(KP_THUMB_SSE2)
    case ThumbnailSizeTable::Kernels::kSse2: return &Row565Sse2;
#endif
    default: return &Row565Scalar;
  }
}

// n copies of v.
inline void Fill(uint32_t* to, int n, uint32_t v) {
  int i = 0;
#if defined(KP_THUMB_SSE2)
  if (n >= 4) {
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
  return fw::Picture::NewUninitialized(ThumbnailSizeTable::kWidth, ThumbnailSizeTable::kHeight);
}

}  // namespace

namespace {

// A row of the table with its decoder's format, looked up once.
struct Resolved {
  const ThumbnailPlacement* row;
  const Module1::ThumbFormat* format;
};

const Resolved* Lookup(int32_t byteSize) {
  static const auto table = [] {
    std::array<Resolved, std::size(kRows)> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = {&kRows[i], FormatFor(kRows[i].byteSize)};
    return t;
  }();
  for (const Resolved& r : table)
    if (r.row->byteSize == byteSize) return r.format ? &r : nullptr;
  return nullptr;
}

int64_t BytesOf(const Module1::ThumbFormat& f) {
  return int64_t{f.width} * f.height * (f.layout == Module1::PixelLayout::BGRX32 ? 4 : 2);
}

}  // namespace

const ThumbnailPlacement* ThumbnailSizeTable::Find(int32_t byteSize) {
  const Resolved* r = Lookup(byteSize);
  return r ? r->row : nullptr;
}

int64_t ThumbnailSizeTable::BytesNeeded(int32_t byteSize) {
  const Resolved* r = Lookup(byteSize);
  return r ? BytesOf(*r->format) : 0;
}

fw::Ref<fw::Picture> ThumbnailSizeTable::Build(std::string_view slot, int32_t byteSize) {
  const Resolved* entry = Lookup(byteSize);
  if (!entry) return nullptr;
  const ThumbnailPlacement* row = entry->row;
  const Module1::ThumbFormat* format = entry->format;
  // A slot too short for its decoder gives nothing, as the decoder would.
  if (static_cast<int64_t>(slot.size()) < BytesOf(*format)) return nullptr;

  if (!row->scaled && format->layout == Module1::PixelLayout::RGB565) {
    // Slots are little-endian whatever the decoders' table says of screens.
    auto pic = NewThumbnail();
    if (!pic) return nullptr;
    const auto* src = reinterpret_cast<const uint8_t*>(slot.data());
    const int sw = format->width;
    const RowFn decode = Row565();
    PaintRows(*pic, *row, SpanOf(*row, sw, format->height), [&](uint32_t* to, int sy, int count) {
      decode(src + (int64_t(sy) * sw + (std::max(0, row->left) - row->left)) * 2, to, count);
    });
    return pic;
  }

  fw::MemoryBlock block = fw::MemoryBlock::FromString(slot);
  block.LittleEndian = true;
  fw::Ref<fw::Picture> decoded = format->decoder(block, format->width, format->height);
  if (!decoded) return nullptr;
  if (row->scaled && (decoded->Width() != row->width || decoded->Height() != row->height)) {
    decoded = decoded->Scaled(row->width, row->height);
    if (!decoded) return nullptr;
  }
  auto pic = NewThumbnail();
  if (!pic) return nullptr;
  const fw::Picture& src = *decoded;
  const Span span = SpanOf(*row, src.Width(), src.Height());
  PaintRows(*pic, *row, span, [&](uint32_t* to, int sy, int count) {
    // The decoders' pictures are opaque: their words copy as they are.
    const uint32_t* from = src.RGBSurface().Row(sy) + (span.x0 - row->left);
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

ThumbnailSizeTable::Kernels ThumbnailSizeTable::LimitKernels(Kernels ceiling) {
  const Kernels was = g_ceiling;
  g_ceiling = ceiling;
  return was;
}

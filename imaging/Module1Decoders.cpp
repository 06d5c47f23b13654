#include "imaging/Module1Decoders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CpuFeatures.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/Thread.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define KP_SSE2 1
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// AVX2 kernels are compiled alongside and chosen at run time.
#define KP_AVX2 1
#define KP_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace Module1 {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// A new picture of exactly width x height, or nil.
fw::Ref<fw::Picture> NewPicture(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  return fw::Picture::NewUninitialized(width, height);  // every caller writes every pixel
}

using fw::SimdLevel;

// --- 16-bit RGB --------------------------------------------------------------------
//
// Widening is floor(c * 255 / 31) and floor(c * 255 / 63), not bit
// replication: 4 becomes 32, not 33. The vector kernels get the same values
// from one unsigned high multiply: mulhi(c << 9, 1053) for 5 bits, and for a
// channel left at bit 5, mulhi(c << 5, 8290) for 6 bits and
// mulhi(c << 5, 16847) for 5 bits (checked against every word in the tests).

enum class Layout16 { k565, k555 };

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

template <bool kBigEndian>
inline uint32_t Word(const uint8_t* p) {
  return kBigEndian ? (uint32_t(p[0]) << 8) | p[1] : p[0] | (uint32_t(p[1]) << 8);
}

template <Layout16 L>
inline uint32_t Widen(uint32_t v) {
  if (L == Layout16::k565)
    return kOpaque | (uint32_t(kWiden.five[v >> 11]) << 16) | (uint32_t(kWiden.six[(v >> 5) & 0x3F]) << 8) |
           kWiden.five[v & 0x1F];
  return kOpaque | (uint32_t(kWiden.five[(v >> 10) & 0x1F]) << 16) | (uint32_t(kWiden.five[(v >> 5) & 0x1F]) << 8) |
         kWiden.five[v & 0x1F];
}

template <Layout16 L, bool kBigEndian>
void Row16Scalar(const uint8_t* src, uint32_t* out, int32_t n) {
  for (int32_t x = 0; x < n; ++x) out[x] = Widen<L>(Word<kBigEndian>(src + 2 * x));
}

#if defined(KP_SSE2)
// Eight words to eight ARGB pixels, in two registers.
template <Layout16 L, bool kBigEndian>
inline void Widen8(const uint8_t* src, __m128i* lo, __m128i* hi) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  if (kBigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  const bool is565 = L == Layout16::k565;
  const __m128i five = _mm_set1_epi16(1053), top5 = _mm_set1_epi16(0x3E00);
  const __m128i r = _mm_mulhi_epu16(_mm_and_si128(_mm_srli_epi16(v, is565 ? 2 : 1), top5), five);
  const __m128i g = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi16(is565 ? 0x07E0 : 0x03E0)),
                                    _mm_set1_epi16(is565 ? 8290 : 16847));
  const __m128i b = _mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(v, 9), top5), five);
  const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
  const __m128i ra = _mm_or_si128(r, _mm_set1_epi16(static_cast<short>(0xFF00)));
  *lo = _mm_unpacklo_epi16(bg, ra);
  *hi = _mm_unpackhi_epi16(bg, ra);
}

template <Layout16 L, bool kBigEndian>
void Row16Sse2(const uint8_t* src, uint32_t* out, int32_t n) {
  auto eight = [&](int32_t x) {
    __m128i lo, hi;
    Widen8<L, kBigEndian>(src + 2 * x, &lo, &hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), hi);
  };
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) eight(x);
  // The last pixels of a row of eight or more: its last eight again, alike.
  if (x < n && n >= 8)
    eight(n - 8);
  else
    Row16Scalar<L, kBigEndian>(src + 2 * x, out + x, n - x);
}
#endif

#if defined(KP_AVX2)
// Each AVX2 kernel hands its last pixels to the SSE2 one with the upper
// halves of the vector registers cleared: the compiler leaves them dirty
// before such a tail call, and SSE2 code after dirty upper halves stalls on
// every switch (ten times the row's own work for a thumbnail's rows).
//
// In-lane unpacks leave pixels 0-3 | 8-11 and 4-7 | 12-15; put them in order.
KP_TARGET_AVX2 inline void Store16(uint32_t* out, __m256i lo, __m256i hi) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Sixteen words to pixels 0-3 | 8-11 (lo) and 4-7 | 12-15 (hi).
template <Layout16 L, bool kBigEndian>
KP_TARGET_AVX2 inline void Widen16(const uint8_t* src, __m256i* lo, __m256i* hi) {
  const bool is565 = L == Layout16::k565;
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  if (kBigEndian) v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
  const __m256i five = _mm256_set1_epi16(1053), top5 = _mm256_set1_epi16(0x3E00);
  const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(v, is565 ? 2 : 1), top5), five);
  const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(is565 ? 0x07E0 : 0x03E0)),
                                       _mm256_set1_epi16(is565 ? 8290 : 16847));
  const __m256i b = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 9), top5), five);
  const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
  const __m256i ra = _mm256_or_si256(r, _mm256_set1_epi16(static_cast<short>(0xFF00)));
  *lo = _mm256_unpacklo_epi16(bg, ra);
  *hi = _mm256_unpackhi_epi16(bg, ra);
}

template <Layout16 L, bool kBigEndian>
KP_TARGET_AVX2 void Row16Avx2(const uint8_t* src, uint32_t* out, int32_t n) {
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m256i lo, hi;
    Widen16<L, kBigEndian>(src + 2 * x, &lo, &hi);
    Store16(out + x, lo, hi);
  }
  if (x < n && n >= 16) {
    // The last pixels of a row of sixteen or more: its last sixteen again, alike.
    __m256i lo, hi;
    Widen16<L, kBigEndian>(src + 2 * (n - 16), &lo, &hi);
    Store16(out + n - 16, lo, hi);
    return;
  }
  _mm256_zeroupper();
  Row16Sse2<L, kBigEndian>(src + 2 * x, out + x, n - x);
}
#endif

using RowFn = void (*)(const uint8_t*, uint32_t*, int32_t);

// Every kernel choice here is made on each call and never kept, so that a
// ceiling lowered through fw::LimitSimd applies at once.
template <Layout16 L, bool kBigEndian>
RowFn Row16() {
  [[maybe_unused]] const SimdLevel level = fw::Simd();
#if defined(KP_AVX2)
  if (level >= SimdLevel::kAvx2) return &Row16Avx2<L, kBigEndian>;
#endif
#if defined(KP_SSE2)
  if (level >= SimdLevel::kSse2) return &Row16Sse2<L, kBigEndian>;
#endif
  return &Row16Scalar<L, kBigEndian>;
}

template <Layout16 L>
RowFn Row16For(const fw::MemoryBlock& block) {
  return block.LittleEndian ? Row16<L, false>() : Row16<L, true>();
}

fw::Ref<fw::Picture> DrawRows16(const fw::MemoryBlock& block, int32_t width, int32_t height, RowFn row) {
  if (width <= 0 || height <= 0 || int64_t(width) * height * 2 > block.Size()) return nullptr;
  auto pic = NewPicture(width, height);
  if (!pic) return nullptr;
  const uint8_t* src = block.Data();
  fw::RGBSurface& surface = pic->RGBSurface();
  for (int32_t y = 0; y < height; ++y) {
    row(src + int64_t(y) * width * 2, surface.Row(y), width);
    fw::Thread::YieldPoint();
  }
  return pic;
}

// Pixel (x, y) of the turned layout is word (width - 1 - x) * height + y:
// stored row s fills column width - 1 - s from the top. The vector paths
// take four columns at a time: a run of words of each stored row gives a run
// of one column, and 4 x 4 transposes turn those into runs along the rows.
struct Turned {
  const uint8_t* src;
  uint32_t* const* rows;
  int32_t width;
  int32_t height;
  const uint8_t* Word(int32_t x, int32_t y) const { return src + ((int64_t(width) - 1 - x) * height + y) * 2; }
};

template <bool kBigEndian>
void TurnOne(const Turned& t, int32_t x, int32_t y) {
  t.rows[y][x] = Widen<Layout16::k565>(Word<kBigEndian>(t.Word(x, y)));
}

#if defined(KP_SSE2)
// Columns c0..c3 of four pixels each become runs of four at x in rows r[0..3].
inline void Transpose4(uint32_t* const* r, int32_t x, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
  const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpacklo_epi32(c2, c3);
  const __m128i t2 = _mm_unpackhi_epi32(c0, c1), t3 = _mm_unpackhi_epi32(c2, c3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r[0] + x), _mm_unpacklo_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r[1] + x), _mm_unpackhi_epi64(t0, t1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r[2] + x), _mm_unpacklo_epi64(t2, t3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r[3] + x), _mm_unpackhi_epi64(t2, t3));
}

// Columns x0..x0+3 from row y0 on, in bands of 8 rows; returns the first row
// left over.
template <bool kBigEndian>
int32_t TurnQuadSse2(const Turned& t, int32_t x0, int32_t y0) {
  for (; y0 + 8 <= t.height; y0 += 8) {
    __m128i a0, a1, a2, a3, b0, b1, b2, b3;
    Widen8<Layout16::k565, kBigEndian>(t.Word(x0, y0), &a0, &b0);
    Widen8<Layout16::k565, kBigEndian>(t.Word(x0 + 1, y0), &a1, &b1);
    Widen8<Layout16::k565, kBigEndian>(t.Word(x0 + 2, y0), &a2, &b2);
    Widen8<Layout16::k565, kBigEndian>(t.Word(x0 + 3, y0), &a3, &b3);
    Transpose4(t.rows + y0, x0, a0, a1, a2, a3);
    Transpose4(t.rows + y0 + 4, x0, b0, b1, b2, b3);
  }
  return y0;
}
#endif

#if defined(KP_AVX2)
KP_TARGET_AVX2 inline void StoreLanes(uint32_t* low, uint32_t* high, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

// Transpose4 on both lanes: rows r[0..3] from the low lane, r[8..11] from the high.
KP_TARGET_AVX2 inline void Transpose4x2(uint32_t* const* r, int32_t x, __m256i c0, __m256i c1, __m256i c2, __m256i c3) {
  const __m256i t0 = _mm256_unpacklo_epi32(c0, c1), t1 = _mm256_unpacklo_epi32(c2, c3);
  const __m256i t2 = _mm256_unpackhi_epi32(c0, c1), t3 = _mm256_unpackhi_epi32(c2, c3);
  StoreLanes(r[0] + x, r[8] + x, _mm256_unpacklo_epi64(t0, t1));
  StoreLanes(r[1] + x, r[9] + x, _mm256_unpackhi_epi64(t0, t1));
  StoreLanes(r[2] + x, r[10] + x, _mm256_unpacklo_epi64(t2, t3));
  StoreLanes(r[3] + x, r[11] + x, _mm256_unpackhi_epi64(t2, t3));
}

template <bool kBigEndian>
KP_TARGET_AVX2 int32_t TurnQuadAvx2(const Turned& t, int32_t x0, int32_t y0) {
  for (; y0 + 16 <= t.height; y0 += 16) {
    __m256i a0, a1, a2, a3, b0, b1, b2, b3;
    Widen16<Layout16::k565, kBigEndian>(t.Word(x0, y0), &a0, &b0);
    Widen16<Layout16::k565, kBigEndian>(t.Word(x0 + 1, y0), &a1, &b1);
    Widen16<Layout16::k565, kBigEndian>(t.Word(x0 + 2, y0), &a2, &b2);
    Widen16<Layout16::k565, kBigEndian>(t.Word(x0 + 3, y0), &a3, &b3);
    Transpose4x2(t.rows + y0, x0, a0, a1, a2, a3);
    Transpose4x2(t.rows + y0 + 4, x0, b0, b1, b2, b3);
  }
  _mm256_zeroupper();
  return TurnQuadSse2<kBigEndian>(t, x0, y0);
}
#endif

template <bool kBigEndian>
void DrawTurned(const Turned& t) {
  int32_t x0 = 0;
#if defined(KP_SSE2)
  const SimdLevel level = fw::Simd();
  int32_t (*quad)(const Turned&, int32_t, int32_t) = &TurnQuadSse2<kBigEndian>;
#if defined(KP_AVX2)
  if (level >= SimdLevel::kAvx2) quad = &TurnQuadAvx2<kBigEndian>;
#endif
  for (; level >= SimdLevel::kSse2 && x0 + 4 <= t.width; x0 += 4) {
    for (int32_t y = quad(t, x0, 0); y < t.height; ++y)
      for (int32_t x = x0; x < x0 + 4; ++x) TurnOne<kBigEndian>(t, x, y);
    fw::Thread::YieldPoint();  // once per four stored rows
  }
#endif
  for (; x0 < t.width; ++x0) {
    for (int32_t y = 0; y < t.height; ++y) TurnOne<kBigEndian>(t, x0, y);
    fw::Thread::YieldPoint();
  }
}

// --- 32-bit RGB --------------------------------------------------------------------

// Bytes B G R x are already the little-endian ARGB word but for alpha.
void RowBGRXScalar(const uint8_t* p, uint32_t* out, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* d = p + 4 * x;
    out[x] = kOpaque | (uint32_t(d[2]) << 16) | (uint32_t(d[1]) << 8) | d[0];
  }
}

#if defined(KP_SSE2)
void RowBGRXSse2(const uint8_t* p, uint32_t* out, int32_t n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaque));
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(v, alpha));
  }
  RowBGRXScalar(p + 4 * x, out + x, n - x);
}
#endif

#if defined(KP_AVX2)
KP_TARGET_AVX2 void RowBGRXAvx2(const uint8_t* p, uint32_t* out, int32_t n) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kOpaque));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(v, alpha));
  }
  _mm256_zeroupper();
  RowBGRXSse2(p + 4 * x, out + x, n - x);
}
#endif

RowFn RowBGRX() {
  [[maybe_unused]] const SimdLevel level = fw::Simd();
#if defined(KP_AVX2)
  if (level >= SimdLevel::kAvx2) return &RowBGRXAvx2;
#endif
#if defined(KP_SSE2)
  if (level >= SimdLevel::kSse2) return &RowBGRXSse2;
#endif
  return &RowBGRXScalar;
}

// --- YUV -----------------------------------------------------------------------------
//
// Integer video-range conversion; >> on a negative sum is arithmetic. The
// vector kernels split 298 = 256 + 42 (and 409 = 256 + 153, 208 = 256 - 48,
// 516 = 512 + 4) so that every sum fits 16 bits; the multiples of 256 pass
// the shift unchanged, so the results are the same to the bit. Their final
// unsigned saturating pack is the clamp to 0..255.

inline uint32_t YuvPixel(int32_t y, int32_t u, int32_t v) {
  const int32_t c = y - 16, d = u - 128, e = v - 128;
  const uint32_t r = static_cast<uint32_t>(Clip((298 * c + 409 * e + 128) >> 8));
  const uint32_t g = static_cast<uint32_t>(Clip((298 * c - 100 * d - 208 * e + 128) >> 8));
  const uint32_t b = static_cast<uint32_t>(Clip((298 * c + 516 * d + 128) >> 8));
  return kOpaque | (r << 16) | (g << 8) | b;
}

// One chroma pair for pixels x and x + 1; the second is dropped at an odd
// width's edge.
inline void YuvPair(uint32_t* out, int32_t x, int32_t width, int32_t y0, int32_t y1, int32_t u, int32_t v) {
  out[x] = YuvPixel(y0, u, v);
  if (x + 1 < width) out[x + 1] = YuvPixel(y1, u, v);
}

void RowPackedScalar(const uint8_t* src, uint32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; x += 2) {
    const uint8_t* g = src + 2 * x;
    YuvPair(out, x, width, g[1], g[3], g[0], g[2]);
  }
}

void RowPlanarScalar(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; x += 2) YuvPair(out, x, width, luma[x], luma[x + 1], cb[x / 2], cr[x / 2]);
}

#if defined(KP_SSE2)
// Eight pixels from luma and chroma as 16-bit lanes, the chroma repeated
// for both pixels of a pair.
inline void Yuv8(uint32_t* out, __m128i y, __m128i u, __m128i v) {
  const __m128i c = _mm_sub_epi16(y, _mm_set1_epi16(16));
  const __m128i d = _mm_sub_epi16(u, _mm_set1_epi16(128));
  const __m128i e = _mm_sub_epi16(v, _mm_set1_epi16(128));
  const __m128i c42 = _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(42)), _mm_set1_epi16(128));
  const __m128i r = _mm_add_epi16(_mm_add_epi16(c, e),
                                  _mm_srai_epi16(_mm_add_epi16(c42, _mm_mullo_epi16(e, _mm_set1_epi16(153))), 8));
  const __m128i gx = _mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(-100)), _mm_mullo_epi16(e, _mm_set1_epi16(48)));
  const __m128i g = _mm_add_epi16(_mm_sub_epi16(c, e), _mm_srai_epi16(_mm_add_epi16(c42, gx), 8));
  const __m128i b = _mm_add_epi16(_mm_add_epi16(c, _mm_add_epi16(d, d)),
                                  _mm_srai_epi16(_mm_add_epi16(c42, _mm_slli_epi16(d, 2)), 8));
  const __m128i br = _mm_packus_epi16(b, r);
  const __m128i ga = _mm_packus_epi16(g, _mm_set1_epi16(255));
  const __m128i bg = _mm_unpacklo_epi8(br, ga), ra = _mm_unpackhi_epi8(br, ga);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
}

// One row of U Y0 V Y1 groups.
void RowPackedSse2(const uint8_t* src, uint32_t* out, int32_t width) {
  const __m128i lowByte = _mm_set1_epi32(0x000000FF), thirdByte = _mm_set1_epi32(0x00FF0000);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
    const __m128i u = _mm_and_si128(g, lowByte), v = _mm_and_si128(g, thirdByte);
    Yuv8(out + x, _mm_srli_epi16(g, 8), _mm_or_si128(u, _mm_slli_epi32(u, 16)), _mm_or_si128(v, _mm_srli_epi32(v, 16)));
  }
  RowPackedScalar(src + 2 * x, out + x, width - x);
}

void RowPlanarSse2(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int32_t width) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    int32_t u4, v4;
    std::memcpy(&u4, cb + x / 2, 4);
    std::memcpy(&v4, cr + x / 2, 4);
    const __m128i u = _mm_cvtsi32_si128(u4), v = _mm_cvtsi32_si128(v4);
    Yuv8(out + x, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x)), zero),
         _mm_unpacklo_epi8(_mm_unpacklo_epi8(u, u), zero), _mm_unpacklo_epi8(_mm_unpacklo_epi8(v, v), zero));
  }
  RowPlanarScalar(luma + x, cb + x / 2, cr + x / 2, out + x, width - x);
}
#endif

#if defined(KP_AVX2)
// Yuv8 on sixteen pixels.
KP_TARGET_AVX2 inline void Yuv16(uint32_t* out, __m256i y, __m256i u, __m256i v) {
  const __m256i c = _mm256_sub_epi16(y, _mm256_set1_epi16(16));
  const __m256i d = _mm256_sub_epi16(u, _mm256_set1_epi16(128));
  const __m256i e = _mm256_sub_epi16(v, _mm256_set1_epi16(128));
  const __m256i c42 = _mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(42)), _mm256_set1_epi16(128));
  const __m256i r = _mm256_add_epi16(
      _mm256_add_epi16(c, e), _mm256_srai_epi16(_mm256_add_epi16(c42, _mm256_mullo_epi16(e, _mm256_set1_epi16(153))), 8));
  const __m256i gx =
      _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_set1_epi16(-100)), _mm256_mullo_epi16(e, _mm256_set1_epi16(48)));
  const __m256i g = _mm256_add_epi16(_mm256_sub_epi16(c, e), _mm256_srai_epi16(_mm256_add_epi16(c42, gx), 8));
  const __m256i b = _mm256_add_epi16(_mm256_add_epi16(c, _mm256_add_epi16(d, d)),
                                     _mm256_srai_epi16(_mm256_add_epi16(c42, _mm256_slli_epi16(d, 2)), 8));
  const __m256i br = _mm256_packus_epi16(b, r);
  const __m256i ga = _mm256_packus_epi16(g, _mm256_set1_epi16(255));
  const __m256i bg = _mm256_unpacklo_epi8(br, ga), ra = _mm256_unpackhi_epi8(br, ga);
  Store16(out, _mm256_unpacklo_epi16(bg, ra), _mm256_unpackhi_epi16(bg, ra));
}

KP_TARGET_AVX2 void RowPackedAvx2(const uint8_t* src, uint32_t* out, int32_t width) {
  const __m256i lowByte = _mm256_set1_epi32(0x000000FF), thirdByte = _mm256_set1_epi32(0x00FF0000);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * x));
    const __m256i u = _mm256_and_si256(g, lowByte), v = _mm256_and_si256(g, thirdByte);
    Yuv16(out + x, _mm256_srli_epi16(g, 8), _mm256_or_si256(u, _mm256_slli_epi32(u, 16)),
          _mm256_or_si256(v, _mm256_srli_epi32(v, 16)));
  }
  _mm256_zeroupper();
  RowPackedSse2(src + 2 * x, out + x, width - x);
}

KP_TARGET_AVX2 void RowPlanarAvx2(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint32_t* out,
                                  int32_t width) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2));
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2));
    Yuv16(out + x, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x))),
          _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u, u)), _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v, v)));
  }
  _mm256_zeroupper();
  RowPlanarSse2(luma + x, cb + x / 2, cr + x / 2, out + x, width - x);
}
#endif

using PackedRowFn = void (*)(const uint8_t*, uint32_t*, int32_t);
using PlanarRowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*, int32_t);

PackedRowFn RowPacked() {
  [[maybe_unused]] const SimdLevel level = fw::Simd();
#if defined(KP_AVX2)
  if (level >= SimdLevel::kAvx2) return &RowPackedAvx2;
#endif
#if defined(KP_SSE2)
  if (level >= SimdLevel::kSse2) return &RowPackedSse2;
#endif
  return &RowPackedScalar;
}

PlanarRowFn RowPlanar() {
  [[maybe_unused]] const SimdLevel level = fw::Simd();
#if defined(KP_AVX2)
  if (level >= SimdLevel::kAvx2) return &RowPlanarAvx2;
#endif
#if defined(KP_SSE2)
  if (level >= SimdLevel::kSse2) return &RowPlanarSse2;
#endif
  return &RowPlanarScalar;
}

// Planar layout constants: they do not follow the width and height.
constexpr int64_t kCbPlane = 345600;
constexpr int64_t kCrPlane = 432000;
constexpr int64_t kChromaRow = 360;

// The clipped rectangle of the padding, or false when nothing is left.
bool PaddingRect(const fw::Picture& pic, int32_t vPad, int32_t hPad, int32_t storedHeight, int32_t storedWidth,
                 int* left, int* top, int* width, int* height) {
  const int64_t l = std::max<int64_t>(hPad, 0), t = std::max<int64_t>(vPad, 0);
  const int64_t r = std::min<int64_t>(storedWidth, pic.Width()), b = std::min<int64_t>(storedHeight, pic.Height());
  if (r - l <= 0 || b - t <= 0) return false;
  *left = static_cast<int>(l);
  *top = static_cast<int>(t);
  *width = static_cast<int>(r - l);
  *height = static_cast<int>(b - t);
  return true;
}

constexpr int32_t kFrameWidth = 656;
// Four times a 720 x 480 frame.
constexpr int64_t kLargestTVPicture = int64_t{4} * 720 * 480;
constexpr int32_t kFrameHeight = 480;
constexpr double kFrameNarrowing = 1.0975;

}  // namespace

// --- RGB ---------------------------------------------------------------------------

fw::Ref<fw::Picture> DrawRGB565(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  return DrawRows16(block, width, height, Row16For<Layout16::k565>(block));
}

void DrawRGB565Row(const uint8_t* src, uint32_t* out, int32_t n) { Row16<Layout16::k565, false>()(src, out, n); }

fw::Ref<fw::Picture> DrawRGB555(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  return DrawRows16(block, width, height, Row16For<Layout16::k555>(block));
}

void DrawRGB555Row(const uint8_t* src, uint32_t* out, int32_t n) { Row16<Layout16::k555, false>()(src, out, n); }

fw::Ref<fw::Picture> DrawRGB565_90(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || int64_t(width) * height * 2 > block.Size()) return nullptr;
  auto pic = NewPicture(width, height);
  if (!pic) return nullptr;
  fw::RGBSurface& surface = pic->RGBSurface();
  std::vector<uint32_t*> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = surface.Row(y);
  const Turned turned{block.Data(), rows.data(), width, height};
  if (block.LittleEndian)
    DrawTurned<false>(turned);
  else
    DrawTurned<true>(turned);
  return pic;
}

fw::Ref<fw::Picture> DrawRGB_32BPP(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || int64_t(width) * height * 4 > block.Size()) return nullptr;
  auto pic = NewPicture(width, height);
  if (!pic) return nullptr;
  const RowFn row = RowBGRX();
  const uint8_t* src = block.Data();
  fw::RGBSurface& surface = pic->RGBSurface();
  for (int32_t y = 0; y < height; ++y) {
    row(src + int64_t(y) * width * 4, surface.Row(y), width);
    fw::Thread::YieldPoint();
  }
  return pic;
}

// --- YUV frames --------------------------------------------------------------------

int32_t Clip(int32_t v) {
  if (v > 255) return 255;
  if (v < 0) return 0;
  return v;
}

fw::Ref<fw::Picture> DecodeUyVyInterlaced(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t rowBytes = (int64_t(width) + 1) / 2 * 4;
  if (rowBytes * height > block.Size()) return nullptr;
  auto pic = NewPicture(width, height);
  if (!pic) return nullptr;
  const PackedRowFn row = RowPacked();
  const uint8_t* src = block.Data();
  fw::RGBSurface& surface = pic->RGBSurface();
  // Even rows come first, then the odd rows, with no gap between the fields.
  const int64_t evenRows = (int64_t(height) + 1) / 2;
  for (int32_t y = 0; y < height; y += 2) {
    row(src + int64_t(y / 2) * rowBytes, surface.Row(y), width);
    fw::Thread::YieldPoint();
  }
  for (int32_t y = 1; y < height; y += 2) {
    row(src + (evenRows + y / 2) * rowBytes, surface.Row(y), width);
    fw::Thread::YieldPoint();
  }
  return pic;
}

fw::Ref<fw::Picture> DecodeUyVyPlanar(const fw::MemoryBlock& block, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Each row reads `pairs` chroma samples; an even row steps back 360 so that
  // the odd row after it reads the same chroma row again.
  const int64_t pairs = (int64_t(width) + 1) / 2;
  const int64_t lumaRow = pairs * 2;
  auto chromaStart = [&](int64_t y) { return (y / 2) * (2 * pairs - kChromaRow) + (y % 2) * (pairs - kChromaRow); };
  // The start is linear per row parity, so its extremes lie on the first and
  // last row of each parity.
  int64_t lowest = 0, highest = 0;
  for (int64_t y : {int64_t(0), int64_t(1), int64_t(height) - 1, int64_t(height) - 2}) {
    if (y < 0 || y >= height) continue;
    lowest = std::min(lowest, chromaStart(y));
    highest = std::max(highest, chromaStart(y));
  }
  if (kCbPlane + lowest < 0 || kCrPlane + highest + pairs > block.Size() || lumaRow * height > block.Size())
    return nullptr;
  auto pic = NewPicture(width, height);
  if (!pic) return nullptr;
  const PlanarRowFn row = RowPlanar();
  const uint8_t* src = block.Data();
  fw::RGBSurface& surface = pic->RGBSurface();
  for (int32_t y = 0; y < height; ++y) {
    const int64_t c = chromaStart(y);
    row(src + y * lumaRow, src + kCbPlane + c, src + kCrPlane + c, surface.Row(y), width);
    fw::Thread::YieldPoint();
  }
  return pic;
}

fw::Ref<fw::Picture> CropPadding(const fw::Picture& pic, int32_t vPad, int32_t hPad, int32_t storedHeight,
                                 int32_t storedWidth) {
  int left, top, width, height;
  if (!PaddingRect(pic, vPad, hPad, storedHeight, storedWidth, &left, &top, &width, &height)) return nullptr;
  return pic.Cropped(left, top, width, height);
}

fw::Ref<fw::Picture> CropAndScaleTVFrame(const fw::Picture& frame, int32_t vPad, int32_t hPad, int32_t storedHeight,
                                         int32_t storedWidth) {
  if (hPad > 0 || vPad > 0) {
    auto cut = CropPadding(frame, vPad, hPad, storedHeight, storedWidth);
    if (!cut) return nullptr;
    // The narrowing follows the rectangle actually cut, which equals the
    // record's stored width less its padding whenever that fits the frame.
    const int32_t target = static_cast<int32_t>(cut->Width() / kFrameNarrowing);
    return cut->Scaled(target, cut->Height());
  }
  return frame.Scaled(kFrameWidth, kFrameHeight);
}

fw::Ref<fw::Picture> DrawUyVy_5g(const fw::MemoryBlock& block, int32_t width, int32_t height, int32_t vPad,
                                 int32_t hPad, int32_t storedHeight, int32_t storedWidth) {
  auto frame = DecodeUyVyInterlaced(block, width, height);
  if (!frame) return nullptr;
  return CropAndScaleTVFrame(*frame, vPad, hPad, storedHeight, storedWidth);
}

fw::Ref<fw::Picture> DrawUyVy_Nano07(const fw::MemoryBlock& block, int32_t width, int32_t height, int32_t vPad,
                                     int32_t hPad, int32_t storedHeight, int32_t storedWidth) {
  auto frame = DecodeUyVyPlanar(block, width, height);
  if (!frame) return nullptr;
  return CropAndScaleTVFrame(*frame, vPad, hPad, storedHeight, storedWidth);
}

fw::Ref<fw::Picture> DrawJPEG_Nano08(const fw::MemoryBlock& block, int32_t /*width*/, int32_t /*height*/,
                                     int32_t length, int32_t vPad, int32_t hPad, int32_t storedHeight,
                                     int32_t storedWidth) {
  if (length <= 0 || length > block.Size()) return nullptr;
  fw::JPEGImporter reader;
  reader.Data.assign(reinterpret_cast<const char*>(block.Data()), static_cast<size_t>(length));
  reader.AllowDamaged = true;
  // A TV slot's picture is a TV frame; a header claiming far more would only
  // make the decoder ask for hundreds of megabytes.
  reader.MaxPixels = kLargestTVPicture;
  reader.Import();
  fw::Ref<fw::Picture> pic = reader.Picture;
  if (!pic) return nullptr;
  if (hPad > 0 || vPad > 0) return CropPadding(*pic, vPad, hPad, storedHeight, storedWidth);
  return pic;
}

// --- Choosing a decoder ------------------------------------------------------------

bool StartsWithJFIF(const fw::MemoryBlock& block) {
  static constexpr char kJFIF[5] = {'J', 'F', 'I', 'F', '\0'};
  return block.Contains(6, 5) && std::memcmp(block.Data() + 6, kJFIF, 5) == 0;
}

TVLayout TVLayoutFor(const fw::MemoryBlock& block, int32_t screenByteSize, int32_t thumbByteSize) {
  if (StartsWithJFIF(block)) return TVLayout::JPEG;
  if (screenByteSize == 307200 || thumbByteSize == 8192) return TVLayout::Planar;
  return TVLayout::Interlaced;
}

}  // namespace Module1

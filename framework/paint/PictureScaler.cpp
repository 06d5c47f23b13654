#include "framework/paint/PictureScaler_p.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#define KP_SCALE_SSE2 1
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// The wider kernels are compiled alongside and chosen at run time.
#define KP_SCALE_WIDE 1
#define KP_TARGET_AVX2 __attribute__((target("avx2")))
#define KP_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif
#endif

#include "framework/core/CpuFeatures.h"
#include "framework/paint/PictureAllocator_p.h"

namespace fw::internal {

// Separable: a horizontal and a vertical pass over ARGB words, each a list of
// taps per destination pixel. Shrinking averages the exact source area a
// destination pixel covers; growing interpolates linearly between the two
// nearest source pixel centres. Weights are 15-bit fixed point and those of
// one destination pixel sum to exactly one, so a flat colour stays flat.
//
// With up to kNarrowTaps taps a channel is summed in 16 bits as
// floor(c * w / 256) per tap, which is what a 16-bit high multiply of c << 8
// gives, so the vector kernels and the portable code agree to the bit.
// Longer lists (strong shrinking) are summed exactly in 32 bits.

namespace {

constexpr int kWeightBits = 15;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
constexpr int kNarrowTaps = 16;
// Shrinking by more than about this much in one direction is left to Qt.
constexpr int kMaxTaps = 4096;
// The block kernels gather up to this many taps per destination pixel.
constexpr int kBlockTaps = 8;

struct AxisTaps {
  int taps = 0;                   // per destination pixel, padded with zero weights
  std::vector<int32_t> first;     // first source pixel; first + taps never passes the end
  std::vector<uint16_t> weights;  // taps per destination pixel
  bool identity = false;
};

AxisTaps MakeTaps(int from, int to) {
  AxisTaps a;
  if (from == to) {
    a.identity = true;
    return a;
  }
  a.first.resize(static_cast<size_t>(to));
  std::vector<int32_t> last(static_cast<size_t>(to));
  if (to < from) {
    // Destination pixel x covers source [x * from, (x + 1) * from) in units of 1/to.
    for (int x = 0; x < to; ++x) {
      const int64_t lo = int64_t(x) * from, hi = int64_t(x + 1) * from;
      a.first[x] = static_cast<int32_t>(lo / to);
      last[x] = static_cast<int32_t>((hi - 1) / to);
      a.taps = std::max(a.taps, last[x] - a.first[x] + 1);
    }
    if (a.taps > kMaxTaps) return a;
    a.weights.assign(size_t(to) * a.taps, 0);
    for (int x = 0; x < to; ++x) {
      const int64_t lo = int64_t(x) * from, hi = int64_t(x + 1) * from;
      const int32_t s0 = a.first[x];
      const int32_t shift = std::max(0, s0 + a.taps - from);
      a.first[x] = s0 - shift;
      uint16_t* w = &a.weights[size_t(x) * a.taps + shift];
      // Rounding the running sum keeps the total exact.
      int64_t covered = 0;
      uint32_t given = 0;
      for (int32_t s = s0; s <= last[x]; ++s) {
        covered += std::min(int64_t(s + 1) * to, hi) - std::max(int64_t(s) * to, lo);
        const uint32_t upTo = static_cast<uint32_t>((covered * kWeightOne + from / 2) / from);
        w[s - s0] = static_cast<uint16_t>(upTo - given);
        given = upTo;
      }
    }
    return a;
  }
  // Growing: the centre of destination pixel x lies at (x + 0.5) * from / to - 0.5.
  a.taps = from == 1 ? 1 : 2;
  a.weights.assign(size_t(to) * a.taps, 0);
  const int64_t den = int64_t(2) * to;
  for (int x = 0; x < to; ++x) {
    const int64_t num = (int64_t(2) * x + 1) * from - to;
    int32_t s = 0;
    uint32_t right = 0;
    if (num > 0) {
      s = static_cast<int32_t>(num / den);
      if (s >= from - 1)
        s = from - 1;
      else
        right = static_cast<uint32_t>(((num % den) * kWeightOne + den / 2) / den);
    }
    uint16_t* w = &a.weights[size_t(x) * a.taps];
    if (a.taps == 1) {
      a.first[x] = 0;
      w[0] = static_cast<uint16_t>(kWeightOne);
    } else if (s == from - 1) {
      a.first[x] = s - 1;
      w[1] = static_cast<uint16_t>(kWeightOne);
    } else {
      a.first[x] = s;
      w[0] = static_cast<uint16_t>(kWeightOne - right);
      w[1] = static_cast<uint16_t>(right);
    }
  }
  return a;
}

// --- portable kernels
//
// Every kernel also reports whether all the source pixels it used are
// opaque; only then is averaging the stored colours right.

constexpr uint32_t kAlpha = 0xFF000000u;

inline uint32_t MixNarrow(const uint32_t* p, ptrdiff_t stride, const uint16_t* w, int taps, uint32_t* seen) {
  uint32_t b = 64, g = 64, r = 64, a = 64, all = *seen;
  for (int k = 0; k < taps; ++k) {
    const uint32_t v = p[k * stride], wk = w[k];
    all &= v;
    b += ((v & 0xFFu) * wk) >> 8;
    g += (((v >> 8) & 0xFFu) * wk) >> 8;
    r += (((v >> 16) & 0xFFu) * wk) >> 8;
    a += ((v >> 24) * wk) >> 8;
  }
  *seen = all;
  return ((a >> 7) << 24) | ((r >> 7) << 16) | ((g >> 7) << 8) | (b >> 7);
}

inline uint32_t MixWide(const uint32_t* p, ptrdiff_t stride, const uint16_t* w, int taps, uint32_t* seen) {
  constexpr uint32_t kHalf = kWeightOne / 2;
  uint32_t b = kHalf, g = kHalf, r = kHalf, a = kHalf, all = *seen;
  for (int k = 0; k < taps; ++k) {
    const uint32_t v = p[k * stride], wk = w[k];
    all &= v;
    b += (v & 0xFFu) * wk;
    g += ((v >> 8) & 0xFFu) * wk;
    r += ((v >> 16) & 0xFFu) * wk;
    a += (v >> 24) * wk;
  }
  *seen = all;
  return ((a >> kWeightBits) << 24) | ((r >> kWeightBits) << 16) | ((g >> kWeightBits) << 8) | (b >> kWeightBits);
}

// --- SSE2 kernels

#if defined(KP_SCALE_SSE2)
struct PairWeights {
  alignas(16) uint16_t w[8];  // one tap's weight four times, then the next one's
};

inline bool AllOpaque(__m128i seen) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kAlpha));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(seen, alpha), alpha)) == 0xFFFF;
}

// Destination pixels one at a time, two taps per step.
bool HorizontalSse2(const uint32_t* src, uint32_t* dst, int dw, const AxisTaps& t, const PairWeights* pairWeights) {
  const int pairs = t.taps / 2, stride = (t.taps + 1) / 2;
  const bool odd = (t.taps & 1) != 0;
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(64);
  __m128i seen = _mm_set1_epi32(-1);
  for (int x = 0; x < dw; ++x) {
    const uint32_t* p = src + t.first[x];
    const PairWeights* w = pairWeights + size_t(x) * stride;
    __m128i acc = zero;
    for (int j = 0; j < pairs; ++j) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * j));
      seen = _mm_and_si128(seen, _mm_unpacklo_epi64(v, v));
      acc = _mm_add_epi16(acc, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), _mm_load_si128(reinterpret_cast<const __m128i*>(w[j].w))));
    }
    if (odd) {
      const __m128i v = _mm_cvtsi32_si128(static_cast<int>(p[2 * pairs]));
      seen = _mm_and_si128(seen, _mm_shuffle_epi32(v, 0));
      acc = _mm_add_epi16(acc, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), _mm_load_si128(reinterpret_cast<const __m128i*>(w[pairs].w))));
    }
    acc = _mm_add_epi16(_mm_add_epi16(acc, _mm_srli_si128(acc, 8)), half);
    acc = _mm_srli_epi16(acc, 7);
    dst[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(acc, acc)));
  }
  return AllOpaque(seen);
}

bool VerticalSse2(const uint32_t* top, ptrdiff_t stride, const uint16_t* w, int taps, uint32_t* dst, int width) {
  __m128i wk[kNarrowTaps];
  for (int k = 0; k < taps; ++k) wk[k] = _mm_set1_epi16(static_cast<short>(w[k]));
  const __m128i hi = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), half = _mm_set1_epi16(64);
  __m128i seen = _mm_set1_epi32(-1);
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    __m128i e = half, o = half;
    for (int k = 0; k < taps; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k * stride + x));
      seen = _mm_and_si128(seen, v);
      e = _mm_add_epi16(e, _mm_mulhi_epu16(_mm_slli_epi16(v, 8), wk[k]));
      o = _mm_add_epi16(o, _mm_mulhi_epu16(_mm_and_si128(v, hi), wk[k]));
    }
    // (o >> 7) << 8 is (o << 1) with the low byte cleared.
    const __m128i out = _mm_or_si128(_mm_srli_epi16(e, 7), _mm_and_si128(_mm_slli_epi16(o, 1), hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
  }
  uint32_t all = kAlpha;
  for (; x < width; ++x) dst[x] = MixNarrow(top + x, stride, w, taps, &all);
  return AllOpaque(seen) && (all & kAlpha) == kAlpha;
}
#endif

// --- block kernels
//
// A block is up to `lanes` consecutive destination pixels whose first taps
// lie within `lanes` source pixels of the block's base. Tap k of the whole
// block is one load at base + k and one lane permute, then the even and odd
// bytes of every word are weighted in 16-bit lanes.

struct BlockPlan {
  int lanes = 0;
  size_t inside = 0;             // leading blocks that load and store whole vectors
  std::vector<int32_t> start;    // first destination pixel of each block
  std::vector<int32_t> base;     // source pixel loaded into lane 0 for tap 0
  std::vector<int32_t> index;    // per block and lane: source pixel less base
  std::vector<uint32_t> weight;  // per block, tap and lane: the weight in both halves
};

// False when blocks come out too short to pay for themselves.
bool MakeBlockPlan(const AxisTaps& t, int sw, int lanes, BlockPlan* plan) {
  const int dw = static_cast<int>(t.first.size());
  plan->lanes = lanes;
  for (int x = 0; x < dw;) {
    const int32_t base = t.first[x];
    int len = 1;
    while (len < lanes && x + len < dw && t.first[x + len] >= base && t.first[x + len] - base < lanes) ++len;
    if (plan->inside == plan->start.size() && base + t.taps - 1 + lanes <= sw && x + lanes <= dw) ++plan->inside;
    plan->start.push_back(x);
    plan->base.push_back(base);
    for (int j = 0; j < lanes; ++j) plan->index.push_back(j < len ? t.first[x + j] - base : 0);
    for (int k = 0; k < t.taps; ++k)
      for (int j = 0; j < lanes; ++j) {
        const uint32_t w = j < len ? t.weights[size_t(x + j) * t.taps + k] : 0;
        plan->weight.push_back(w | (w << 16));
      }
    x += len;
  }
  return plan->start.size() * size_t(lanes) <= size_t(dw) * 2;
}

#if defined(KP_SCALE_WIDE)
// Blocks of one row, or of two rows sharing the block's index and weights.
// At the end of the rows the loads and the store are masked. Lanes past a
// block are written and then overwritten by the next block.
struct BlockRefs {
  const int32_t* start;
  const int32_t* base;
  const int32_t* index;
  const uint32_t* weight;
  explicit BlockRefs(const BlockPlan& p)
      : start(p.start.data()), base(p.base.data()), index(p.index.data()), weight(p.weight.data()) {}
};

struct Rows {
  const uint32_t* src;
  ptrdiff_t srcStride;
  int sw;
  uint32_t* dst;
  ptrdiff_t dstStride;
  int dw;
};

template <bool kEdge>
KP_TARGET_AVX2 inline __attribute__((always_inline)) __m256i Gather8(const uint32_t* p, int left, __m256i ix) {
  __m256i v;
  if (!kEdge || left >= 8) {
    v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  } else {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane));
  }
  return _mm256_permutevar8x32_epi32(v, ix);
}

template <bool kEdge>
KP_TARGET_AVX2 inline __attribute__((always_inline)) void Put8(uint32_t* p, int left, __m256i e, __m256i o) {
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
  // (o >> 7) << 8 is (o << 1) with the low byte cleared.
  const __m256i out = _mm256_or_si256(_mm256_srli_epi16(e, 7), _mm256_and_si256(_mm256_slli_epi16(o, 1), hi));
  if (!kEdge || left >= 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
  } else {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane), out);
  }
}

template <int kTaps, bool kEdge, bool kTwo>
KP_TARGET_AVX2 inline __attribute__((always_inline)) void BlockAvx2(const Rows& r, const BlockRefs& p, size_t b, int n,
                                                                    __m256i* seen) {
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u)), half = _mm256_set1_epi16(64);
  const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.index + b * 8));
  const uint32_t* weight = p.weight + b * 8 * n;
  const int base = p.base[b];
  __m256i e0 = half, o0 = half, e1 = half, o1 = half;
#pragma GCC unroll 8
  for (int k = 0; k < (kTaps ? kTaps : n); ++k) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 8 * k));
    const __m256i v0 = Gather8<kEdge>(r.src + base + k, r.sw - base - k, ix);
    *seen = _mm256_and_si256(*seen, v0);
    e0 = _mm256_add_epi16(e0, _mm256_mulhi_epu16(_mm256_slli_epi16(v0, 8), w));
    o0 = _mm256_add_epi16(o0, _mm256_mulhi_epu16(_mm256_and_si256(v0, hi), w));
    if constexpr (kTwo) {
      const __m256i v1 = Gather8<kEdge>(r.src + r.srcStride + base + k, r.sw - base - k, ix);
      *seen = _mm256_and_si256(*seen, v1);
      e1 = _mm256_add_epi16(e1, _mm256_mulhi_epu16(_mm256_slli_epi16(v1, 8), w));
      o1 = _mm256_add_epi16(o1, _mm256_mulhi_epu16(_mm256_and_si256(v1, hi), w));
    }
  }
  const int x = p.start[b];
  Put8<kEdge>(r.dst + x, r.dw - x, e0, o0);
  if constexpr (kTwo) Put8<kEdge>(r.dst + r.dstStride + x, r.dw - x, e1, o1);
}

template <int kTaps, bool kTwo>
KP_TARGET_AVX2 bool HorizontalAvx2(const Rows& r, const BlockPlan& p, int taps) {
  __m256i seen = _mm256_set1_epi32(-1);
  const BlockRefs refs(p);
  const size_t inside = p.inside, blocks = p.start.size();
  size_t b = 0;
  for (; b < inside; ++b) BlockAvx2<kTaps, false, kTwo>(r, refs, b, taps, &seen);
  for (; b < blocks; ++b) BlockAvx2<kTaps, true, kTwo>(r, refs, b, taps, &seen);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(seen, alpha), alpha)) == -1;
}

template <bool kEdge>
KP_TARGET_AVX512 inline __attribute__((always_inline)) __m512i Gather16(const uint32_t* p, int left, __m512i ix) {
  const __m512i v = !kEdge || left >= 16 ? _mm512_loadu_si512(p) : _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << left) - 1), p);
  return _mm512_maskz_permutexvar_epi32(0xFFFF, ix, v);  // the plain form trips a false GCC warning
}

template <bool kEdge>
KP_TARGET_AVX512 inline __attribute__((always_inline)) void Put16(uint32_t* p, int left, __m512i e, __m512i o) {
  // e >> 7, or'd with (o << 1) under the odd-byte mask.
  const __m512i hi = _mm512_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m512i out = _mm512_ternarylogic_epi32(_mm512_srli_epi16(e, 7), _mm512_slli_epi16(o, 1), hi, 0xF8);
  if (!kEdge || left >= 16)
    _mm512_storeu_si512(p, out);
  else
    _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << left) - 1), out);
}

template <int kTaps, bool kEdge, bool kTwo>
KP_TARGET_AVX512 inline __attribute__((always_inline)) void BlockAvx512(const Rows& r, const BlockRefs& p, size_t b, int n,
                                                                        __m512i* seen) {
  const __m512i hi = _mm512_set1_epi32(static_cast<int>(0xFF00FF00u)), half = _mm512_set1_epi16(64);
  const __m512i ix = _mm512_loadu_si512(p.index + b * 16);
  const uint32_t* weight = p.weight + b * 16 * n;
  const int base = p.base[b];
  __m512i e0 = half, o0 = half, e1 = half, o1 = half;
#pragma GCC unroll 8
  for (int k = 0; k < (kTaps ? kTaps : n); ++k) {
    const __m512i w = _mm512_loadu_si512(weight + 16 * k);
    const __m512i v0 = Gather16<kEdge>(r.src + base + k, r.sw - base - k, ix);
    *seen = _mm512_and_si512(*seen, v0);
    e0 = _mm512_add_epi16(e0, _mm512_mulhi_epu16(_mm512_slli_epi16(v0, 8), w));
    o0 = _mm512_add_epi16(o0, _mm512_mulhi_epu16(_mm512_and_si512(v0, hi), w));
    if constexpr (kTwo) {
      const __m512i v1 = Gather16<kEdge>(r.src + r.srcStride + base + k, r.sw - base - k, ix);
      *seen = _mm512_and_si512(*seen, v1);
      e1 = _mm512_add_epi16(e1, _mm512_mulhi_epu16(_mm512_slli_epi16(v1, 8), w));
      o1 = _mm512_add_epi16(o1, _mm512_mulhi_epu16(_mm512_and_si512(v1, hi), w));
    }
  }
  const int x = p.start[b];
  Put16<kEdge>(r.dst + x, r.dw - x, e0, o0);
  if constexpr (kTwo) Put16<kEdge>(r.dst + r.dstStride + x, r.dw - x, e1, o1);
}

template <int kTaps, bool kTwo>
KP_TARGET_AVX512 bool HorizontalAvx512(const Rows& r, const BlockPlan& p, int taps) {
  __m512i seen = _mm512_set1_epi32(-1);
  const BlockRefs refs(p);
  const size_t inside = p.inside, blocks = p.start.size();
  size_t b = 0;
  for (; b < inside; ++b) BlockAvx512<kTaps, false, kTwo>(r, refs, b, taps, &seen);
  for (; b < blocks; ++b) BlockAvx512<kTaps, true, kTwo>(r, refs, b, taps, &seen);
  const __m512i alpha = _mm512_set1_epi32(static_cast<int>(kAlpha));
  return _mm512_cmpneq_epi32_mask(_mm512_and_si512(seen, alpha), alpha) == 0;
}

// kTaps taps, or taps when kTaps is 0.
template <int kTaps>
KP_TARGET_AVX2 bool VerticalAvx2(const uint32_t* top, ptrdiff_t stride, const uint16_t* w, int taps, uint32_t* dst,
                                 int width) {
  if constexpr (kTaps > 0) taps = kTaps;
  __m256i wk[kNarrowTaps];
  for (int k = 0; k < taps; ++k) wk[k] = _mm256_set1_epi16(static_cast<short>(w[k]));
  const __m256i hi = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u)), half = _mm256_set1_epi16(64);
  __m256i seen = _mm256_set1_epi32(-1);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i e = half, o = half;
#pragma GCC unroll 4
    for (int k = 0; k < (kTaps > 0 ? kTaps : taps); ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k * stride + x));
      seen = _mm256_and_si256(seen, v);
      e = _mm256_add_epi16(e, _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), wk[k]));
      o = _mm256_add_epi16(o, _mm256_mulhi_epu16(_mm256_and_si256(v, hi), wk[k]));
    }
    const __m256i out = _mm256_or_si256(_mm256_srli_epi16(e, 7), _mm256_and_si256(_mm256_slli_epi16(o, 1), hi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out);
  }
  uint32_t all = kAlpha;
  for (; x < width; ++x) dst[x] = MixNarrow(top + x, stride, w, taps, &all);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(seen, alpha), alpha)) == -1 && (all & kAlpha) == kAlpha;
}

// Four taps per destination pixel (a thumbnail's 120 to 50 or 41): they are
// four neighbouring source pixels, one 16-byte load, and two destination
// pixels share a vector, one in each half. The block kernels would leave
// half their lanes empty here.
struct QuadPlan {
  std::vector<int32_t> first;     // per destination pixel of each group of four, as AxisTaps
  std::vector<uint16_t> weights;  // per group: 64 weights, as MakeQuadPlan lays them out
  int dw = 0;
};

// The weights of destination pixels x .. x + 3 as the kernel multiplies
// them: the pairs (x, x + 2) then (x + 1, x + 3), each as a vector of taps
// 0 and 1 and a vector of taps 2 and 3, the first pixel's half low.
bool MakeQuadPlan(const AxisTaps& t, int sw, QuadPlan* plan) {
  const int dw = static_cast<int>(t.first.size());
  if (t.taps != 4 || dw < 4) return false;
  plan->dw = dw;
  const int groups = (dw + 3) / 4;
  plan->first.resize(size_t(groups) * 4);
  plan->weights.assign(size_t(groups) * 64, 0);
  for (int g = 0; g < groups; ++g) {
    // The last group ends at the last pixel: it writes some again, alike.
    const int x0 = std::min(g * 4, dw - 4);
    for (int j = 0; j < 4; ++j) {
      const int x = x0 + j;
      if (t.first[x] + 4 > sw) return false;
      plan->first[size_t(g) * 4 + j] = t.first[x];
      // Pixel x's place: pair j % 2 (x, x + 2 first), half j / 2.
      uint16_t* w = &plan->weights[size_t(g) * 64 + size_t(j % 2) * 32 + size_t(j / 2) * 8];
      for (int k = 0; k < 4; ++k) {
        const uint16_t wk = t.weights[size_t(x) * 4 + k];
        // Vector 0 holds taps 0 and 1, vector 1 taps 2 and 3; four channels each.
        for (int c = 0; c < 4; ++c) w[(k / 2) * 16 + (k % 2) * 4 + c] = wk;
      }
    }
  }
  return true;
}

// Two destination pixels, from the four source pixels at a and at b: the
// weighted taps 0 + 2 and 1 + 3 of each, a's in the low half.
KP_TARGET_AVX2 inline __attribute__((always_inline)) __m256i QuadPair(const uint32_t* src, int32_t a, int32_t b,
                                                                      const uint16_t* w, __m256i* seen) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + b)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + a)));
  *seen = _mm256_and_si256(*seen, v);
  // Taps 0 and 1, then 2 and 3, as c << 8 in 16-bit lanes.
  const __m256i lo =
      _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)));
  const __m256i hi =
      _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 16)));
  return _mm256_add_epi16(lo, hi);
}

// One row; true when every source pixel it reads is opaque.
KP_TARGET_AVX2 bool HorizontalQuadAvx2(const uint32_t* src, uint32_t* dst, const QuadPlan& p) {
  const __m256i half = _mm256_set1_epi16(64);
  __m256i seen = _mm256_set1_epi32(-1);
  const int groups = static_cast<int>(p.first.size() / 4);
  const int32_t* first = p.first.data();
  const uint16_t* weight = p.weights.data();
  for (int g = 0; g < groups; ++g, first += 4, weight += 64) {
    const __m256i a = QuadPair(src, first[0], first[2], weight, &seen);       // x, x + 2
    const __m256i b = QuadPair(src, first[1], first[3], weight + 32, &seen);  // x + 1, x + 3
    // Each half's two taps sums side by side, added: x, x + 1 | x + 2, x + 3.
    __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
    sum = _mm256_srli_epi16(_mm256_add_epi16(sum, half), 7);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
    const int x = std::min(g * 4, p.dw - 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(packed));
  }
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kAlpha));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(seen, alpha), alpha)) == -1;
}
#endif

// --- the passes

struct Plane {
  const uint32_t* data;
  ptrdiff_t stride;  // in words
  const uint32_t* Row(int y) const { return data + y * stride; }
};

class Resampler {
 public:
  Resampler(int sw, int sh, int dw, int dh, SimdLevel kernels)
      : sw_(sw), sh_(sh), dw_(dw), dh_(dh), kernels_(kernels), h_(MakeTaps(sw, dw)), v_(MakeTaps(sh, dh)) {
    if (!Handles() || h_.identity) return;
    const bool narrow = h_.taps <= kNarrowTaps;
#if defined(KP_SCALE_WIDE)
    if (narrow && h_.taps <= kBlockTaps) {
      if (kernels_ >= SimdLevel::kAvx512 && MakeBlockPlan(h_, sw, 16, &plan_)) return;
      plan_ = BlockPlan();
      if (kernels_ >= SimdLevel::kAvx2 && MakeBlockPlan(h_, sw, 8, &plan_)) return;
      plan_ = BlockPlan();
      if (kernels_ >= SimdLevel::kAvx2 && MakeQuadPlan(h_, sw, &quad_)) return;
      quad_ = QuadPlan();
    }
#endif
#if defined(KP_SCALE_SSE2)
    if (narrow && kernels_ >= SimdLevel::kSse2) {
      const int stride = (h_.taps + 1) / 2;
      pairWeights_.resize(size_t(dw) * stride);
      for (int x = 0; x < dw; ++x)
        for (int j = 0; j < stride; ++j) {
          const uint16_t* w = &h_.weights[size_t(x) * h_.taps + 2 * j];
          const uint16_t w1 = 2 * j + 1 < h_.taps ? w[1] : 0;
          PairWeights& pw = pairWeights_[size_t(x) * stride + j];
          for (int i = 0; i < 4; ++i) {
            pw.w[i] = w[0];
            pw.w[4 + i] = w1;
          }
        }
    }
#endif
  }

  bool Fits(int sw, int sh, int dw, int dh, SimdLevel kernels) const {
    return sw == sw_ && sh == sh_ && dw == dw_ && dh == dh_ && kernels == kernels_;
  }

  bool Handles() const {
    return (h_.identity || (h_.taps > 0 && h_.taps <= kMaxTaps)) && (v_.identity || (v_.taps > 0 && v_.taps <= kMaxTaps));
  }

  // Writes dw x dh pixels into dst. When checking, false as soon as a
  // source pixel that matters is not opaque.
  bool Run(const Plane& src, uint32_t* dst, ptrdiff_t dstStride, bool check) const {
    if (v_.identity) {
      for (int y = 0; y < sh_; y += 2) {
        const int rows = std::min(2, sh_ - y);
        if (!Horizontal(src.Row(y), src.stride, dst + y * dstStride, dstStride, rows) && check) return false;
      }
      return true;
    }
    if (h_.identity) {
      for (int y = 0; y < dh_; ++y) {
        const int f = v_.first[y];
        if (!Vertical(src.Row(f), src.stride, y, dst + y * dstStride, dw_) && check) return false;
      }
      return true;
    }
    // Both ways: whichever order does less work.
    const double vFirst = double(dh_) * (double(sw_) * v_.taps + double(dw_) * h_.taps);
    const double hFirst = double(sh_) * dw_ * h_.taps + double(dh_) * dw_ * v_.taps;
    if (vFirst <= hFirst) {
      std::vector<uint32_t> row(static_cast<size_t>(sw_));
      for (int y = 0; y < dh_; ++y) {
        const int f = v_.first[y];
        if (!Vertical(src.Row(f), src.stride, y, row.data(), sw_) && check) return false;
        Horizontal(row.data(), 0, dst + y * dstStride, 0, 1);
      }
      return true;
    }
    const int from = v_.first.front(), to = v_.first.back() + v_.taps;
    std::vector<uint32_t> mid(size_t(to - from) * dw_);
    for (int y = from; y < to; y += 2) {
      const int rows = std::min(2, to - y);
      if (!Horizontal(src.Row(y), src.stride, mid.data() + size_t(y - from) * dw_, dw_, rows) && check) return false;
    }
    for (int y = 0; y < dh_; ++y)
      Vertical(mid.data() + size_t(v_.first[y] - from) * dw_, dw_, y, dst + y * dstStride, dw_);
    return true;
  }

 private:
  // `rows` rows (one or two), each a stride below the one before.
  bool Horizontal(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride, int rows) const {
#if defined(KP_SCALE_WIDE)
    const Rows r{src, srcStride, sw_, dst, dstStride, dw_};
    const bool two = rows == 2;
    if (plan_.lanes == 16) {
      switch (h_.taps) {
        case 2: return two ? HorizontalAvx512<2, true>(r, plan_, 2) : HorizontalAvx512<2, false>(r, plan_, 2);
        case 3: return two ? HorizontalAvx512<3, true>(r, plan_, 3) : HorizontalAvx512<3, false>(r, plan_, 3);
        default: return two ? HorizontalAvx512<0, true>(r, plan_, h_.taps) : HorizontalAvx512<0, false>(r, plan_, h_.taps);
      }
    }
    if (plan_.lanes == 8) {
      switch (h_.taps) {
        case 2: return two ? HorizontalAvx2<2, true>(r, plan_, 2) : HorizontalAvx2<2, false>(r, plan_, 2);
        case 3: return two ? HorizontalAvx2<3, true>(r, plan_, 3) : HorizontalAvx2<3, false>(r, plan_, 3);
        default: return two ? HorizontalAvx2<0, true>(r, plan_, h_.taps) : HorizontalAvx2<0, false>(r, plan_, h_.taps);
      }
    }
    if (quad_.dw > 0) {
      bool opaque = true;
      for (int i = 0; i < rows; ++i) opaque &= HorizontalQuadAvx2(src + i * srcStride, dst + i * dstStride, quad_);
      return opaque;
    }
#endif
    bool opaque = true;
    for (int i = 0; i < rows; ++i) opaque &= HorizontalRow(src + i * srcStride, dst + i * dstStride);
    return opaque;
  }

  bool HorizontalRow(const uint32_t* src, uint32_t* dst) const {
#if defined(KP_SCALE_SSE2)
    if (!pairWeights_.empty()) return HorizontalSse2(src, dst, dw_, h_, pairWeights_.data());
#endif
    uint32_t all = kAlpha;
    const bool narrow = h_.taps <= kNarrowTaps;
    for (int x = 0; x < dw_; ++x) {
      const uint16_t* w = &h_.weights[size_t(x) * h_.taps];
      dst[x] = narrow ? MixNarrow(src + h_.first[x], 1, w, h_.taps, &all) : MixWide(src + h_.first[x], 1, w, h_.taps, &all);
    }
    return (all & kAlpha) == kAlpha;
  }

  bool Vertical(const uint32_t* top, ptrdiff_t stride, int y, uint32_t* dst, int width) const {
    const uint16_t* w = &v_.weights[size_t(y) * v_.taps];
    const bool narrow = v_.taps <= kNarrowTaps;
    if (narrow) {
#if defined(KP_SCALE_WIDE)
      if (kernels_ >= SimdLevel::kAvx2) {
        switch (v_.taps) {
          case 2: return VerticalAvx2<2>(top, stride, w, 2, dst, width);
          case 3: return VerticalAvx2<3>(top, stride, w, 3, dst, width);
          case 4: return VerticalAvx2<4>(top, stride, w, 4, dst, width);
          default: return VerticalAvx2<0>(top, stride, w, v_.taps, dst, width);
        }
      }
#endif
#if defined(KP_SCALE_SSE2)
      if (kernels_ >= SimdLevel::kSse2) return VerticalSse2(top, stride, w, v_.taps, dst, width);
#endif
    }
    uint32_t all = kAlpha;
    for (int x = 0; x < width; ++x)
      dst[x] = narrow ? MixNarrow(top + x, stride, w, v_.taps, &all) : MixWide(top + x, stride, w, v_.taps, &all);
    return (all & kAlpha) == kAlpha;
  }

  int sw_, sh_, dw_, dh_;
  SimdLevel kernels_;
  AxisTaps h_, v_;
  BlockPlan plan_;
#if defined(KP_SCALE_WIDE)
  QuadPlan quad_;
#endif
#if defined(KP_SCALE_SSE2)
  std::vector<PairWeights> pairWeights_;
#endif
};

// The taps and plans of the last size asked on this thread: decoders ask
// the same sizes over and over.
std::shared_ptr<const Resampler> ResamplerFor(int sw, int sh, int dw, int dh) {
  thread_local std::shared_ptr<const Resampler> last;
  const SimdLevel kernels = Simd();
  if (!last || !last->Fits(sw, sh, dw, dh, kernels)) last = std::make_shared<const Resampler>(sw, sh, dw, dh, kernels);
  return last;
}

}  // namespace

bool ResampleInto(const QImage& src, int width, int height, uint32_t* dst, ptrdiff_t dstStride) {
  const int sw = src.width(), sh = src.height();
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || src.format() != QImage::Format_ARGB32) return false;
  const Plane plane{reinterpret_cast<const uint32_t*>(src.constBits()), src.bytesPerLine() / 4};
  if (sw == width && sh == height) {
    for (int y = 0; y < height; ++y) std::copy_n(plane.Row(y), width, dst + y * dstStride);
    return true;
  }
  const auto resampler = ResamplerFor(sw, sh, width, height);
  return resampler->Handles() && resampler->Run(plane, dst, dstStride, true);
}

QImage Resampled(const QImage& src, int width, int height) {
  const int sw = src.width(), sh = src.height();
  if (sw <= 0 || sh <= 0) return QImage();
  if (sw == width && sh == height) return src;
  auto qtScaled = [&] { return src.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
  if (src.format() != QImage::Format_ARGB32) return qtScaled();
  const auto resampler = ResamplerFor(sw, sh, width, height);
  if (!resampler->Handles()) return qtScaled();
  // Every pixel of the new image is written, so it is not cleared first.
  QImage out = NewImage(width, height, false);
  if (out.isNull()) return out;
  auto plane = [](const QImage& img) {
    return Plane{reinterpret_cast<const uint32_t*>(img.constBits()), img.bytesPerLine() / 4};
  };
  auto bits = [](QImage& img) { return reinterpret_cast<uint32_t*>(img.bits()); };
  if (resampler->Run(plane(src), bits(out), out.bytesPerLine() / 4, true)) return out;
  // Some pixels are not opaque: average with alpha applied, so that a
  // transparent pixel's colour does not bleed into its neighbours.
  const QImage pre = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage preOut = out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied) ? std::move(out) : QImage();
  if (pre.isNull() || preOut.isNull()) return QImage();
  resampler->Run(plane(pre), bits(preOut), preOut.bytesPerLine() / 4, false);
  return preOut.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace fw::internal

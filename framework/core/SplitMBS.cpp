#include "framework/core/SplitMBS.h"

#include <cstring>
#include <new>

#include "framework/core/CpuFeatures.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define KP_SPLIT_SSE2 1
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// The wider search is compiled alongside and chosen at run time.
#define KP_SPLIT_AVX2 1
#define KP_SPLIT_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

namespace fw {

namespace {
size_t FindAt(SimdLevel level, std::string_view text, std::string_view delimiter, size_t from);
}  // namespace

SplitMBS::SplitMBS(const SplitMBS& other)
    : owned_(other.owned_), owns_(other.owns_), text_(other.text_), starts_(other.starts_), ends_(other.ends_) {
  if (owns_) text_ = owned_;
}

SplitMBS::SplitMBS(SplitMBS&& other) noexcept
    : owned_(std::move(other.owned_)),
      owns_(other.owns_),
      text_(other.text_),
      starts_(std::move(other.starts_)),
      ends_(std::move(other.ends_)) {
  // A short text lives inside the string object itself, so the view follows the move.
  if (owns_) text_ = owned_;
  other.owns_ = false;
  other.text_ = {};
}

SplitMBS& SplitMBS::operator=(const SplitMBS& other) {
  if (this != &other) *this = SplitMBS(other);
  return *this;
}

SplitMBS& SplitMBS::operator=(SplitMBS&& other) noexcept {
  if (this == &other) return *this;
  owned_ = std::move(other.owned_);
  owns_ = other.owns_;
  text_ = owns_ ? std::string_view(owned_) : other.text_;
  starts_ = std::move(other.starts_);
  ends_ = std::move(other.ends_);
  other.owns_ = false;
  other.text_ = {};
  return *this;
}

bool SplitMBS::Split(std::string text, std::string_view delimiter) {
  owned_ = std::move(text);
  owns_ = true;
  text_ = owned_;
  return Cut(delimiter);
}

bool SplitMBS::SplitInPlace(std::string_view text, std::string_view delimiter) {
  owned_.clear();
  owned_.shrink_to_fit();
  owns_ = false;
  text_ = text;
  return Cut(delimiter);
}

bool SplitMBS::Cut(std::string_view delimiter) {
  try {
    starts_.clear();
    ends_.clear();
    if (text_.empty()) return true;
    const size_t n = text_.size();
    size_t start = 0;
    if (!delimiter.empty()) {
      const SimdLevel level = Simd();
      for (size_t at = FindAt(level, text_, delimiter, 0); at != std::string_view::npos;
           at = FindAt(level, text_, delimiter, start)) {
        starts_.push_back(start);
        ends_.push_back(at);
        start = at + delimiter.size();
      }
    }
    starts_.push_back(start);
    ends_.push_back(n);
    return true;
  } catch (const std::bad_alloc&) {
    owned_.clear();
    owns_ = false;
    text_ = {};
    starts_.clear();
    ends_.clear();
    return false;
  }
}

namespace {

// Candidates are the start positions where the delimiter's last two bytes
// lie, found a vector block at a time; each one is then compared whole. The
// tags of a device file share their first bytes ("mh"), so a scan for those
// would stop at every record, while their last two bytes tell them apart.
struct Needle {
  const char* text;
  size_t size;
  const char* delim;
  size_t m;
  uint32_t word;  // a four-byte delimiter as one load compares it

  bool Whole(size_t at) const {
    if (m == 4) {
      uint32_t w;
      std::memcpy(&w, text + at, 4);
      return w == word;
    }
    return std::memcmp(text + at, delim, m) == 0;
  }
};

size_t FindScalar(const Needle& n, size_t from) {
  for (size_t at = from; at + n.m <= n.size; ++at)
    if (n.text[at + n.m - 1] == n.delim[n.m - 1] && n.Whole(at)) return at;
  return std::string_view::npos;
}

#if defined(KP_SPLIT_SSE2)
size_t FindSse2(const Needle& n, size_t from) {
  const char* tail = n.text + n.m - 2;
  const __m128i a = _mm_set1_epi8(n.delim[n.m - 2]), b = _mm_set1_epi8(n.delim[n.m - 1]);
  size_t at = from;
  // Both loads of a block stay inside the text, and so does every candidate.
  for (; at + n.m + 15 <= n.size; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + at));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + at + 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
    for (; mask; mask &= mask - 1) {
      const size_t c = at + static_cast<size_t>(__builtin_ctz(mask));
      if (n.Whole(c)) return c;
    }
  }
  return FindScalar(n, at);
}
#endif

#if defined(KP_SPLIT_AVX2)
KP_SPLIT_TARGET_AVX2 size_t FindAvx2(const Needle& n, size_t from) {
  const char* tail = n.text + n.m - 2;
  const __m256i a = _mm256_set1_epi8(n.delim[n.m - 2]), b = _mm256_set1_epi8(n.delim[n.m - 1]);
  auto hits = [&](size_t at) KP_SPLIT_TARGET_AVX2 {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail + at));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail + at + 1));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b));
    return static_cast<uint32_t>(_mm256_movemask_epi8(both));
  };
  size_t at = from;
  // Two blocks a step: candidates are rare, so one test covers both.
  for (; at + n.m + 63 <= n.size; at += 64) {
    uint64_t mask = hits(at) | (uint64_t{hits(at + 32)} << 32);
    for (; mask; mask &= mask - 1) {
      const size_t c = at + static_cast<size_t>(__builtin_ctzll(mask));
      if (n.Whole(c)) return c;
    }
  }
  for (; at + n.m + 31 <= n.size; at += 32) {
    for (uint32_t mask = hits(at); mask; mask &= mask - 1) {
      const size_t c = at + static_cast<size_t>(__builtin_ctz(mask));
      if (n.Whole(c)) return c;
    }
  }
  return FindSse2(n, at);
}
#endif

// Find with the kernels of level.
size_t FindAt(SimdLevel level, std::string_view text, std::string_view delimiter, size_t from) {
  const size_t m = delimiter.size();
  if (m == 0 || from > text.size() || m > text.size() - from) return std::string_view::npos;
  if (m == 1) {
    const void* hit = std::memchr(text.data() + from, static_cast<unsigned char>(delimiter[0]), text.size() - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
  }
  Needle n{text.data(), text.size(), delimiter.data(), m, 0};
  if (m == 4) std::memcpy(&n.word, delimiter.data(), 4);
#if defined(KP_SPLIT_AVX2)
  if (level >= SimdLevel::kAvx2) return FindAvx2(n, from);
#endif
#if defined(KP_SPLIT_SSE2)
  if (level >= SimdLevel::kSse2) return FindSse2(n, from);
#endif
  (void)level;
  return FindScalar(n, from);
}

}  // namespace

size_t SplitMBS::Find(std::string_view text, std::string_view delimiter, size_t from) {
  return FindAt(Simd(), text, delimiter, from);
}

std::string_view SplitMBS::ItemView(int64_t index) const {
  if (index < 1 || index > Count()) return {};
  size_t i = static_cast<size_t>(index - 1);
  return text_.substr(starts_[i], ends_[i] - starts_[i]);
}

}  // namespace fw

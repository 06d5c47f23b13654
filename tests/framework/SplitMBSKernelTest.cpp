// The splitter's vector searches against the standard library's search, at
// every instruction-set level the machine has, and the level ceiling they
// are chosen by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/CpuFeatures.h"
#include "framework/core/SplitMBS.h"

namespace {

using fw::SimdLevel;
constexpr size_t npos = std::string_view::npos;

constexpr SimdLevel kAllLevels[] = {SimdLevel::kPortable, SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};

SimdLevel Best() {
  fw::SimdCeiling none(SimdLevel::kAvx512);
  return fw::Simd();
}

TEST(SimdCeilingTest, CapsTheLevelAndPutsThePreviousBack) {
  const SimdLevel best = Best();
  for (SimdLevel outer : kAllLevels) {
    fw::SimdCeiling a(outer);
    EXPECT_EQ(fw::Simd(), std::min(outer, best));
    for (SimdLevel inner : kAllLevels) {
      {
        fw::SimdCeiling b(inner);
        EXPECT_EQ(fw::Simd(), std::min(inner, best)) << static_cast<int>(outer) << " then " << static_cast<int>(inner);
      }
      EXPECT_EQ(fw::Simd(), std::min(outer, best));
    }
    EXPECT_EQ(fw::LimitSimd(SimdLevel::kPortable), outer);
    EXPECT_EQ(fw::LimitSimd(outer), SimdLevel::kPortable);
  }
  EXPECT_EQ(fw::Simd(), best);
}

// Each test runs with the ceiling at its level; levels the processor lacks
// are skipped.
class SplitMBSKernelTest : public ::testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    if (GetParam() > Best()) GTEST_SKIP() << "the processor lacks this level";
    ceiling_.emplace(GetParam());
    ASSERT_EQ(fw::Simd(), GetParam());
  }

 private:
  std::optional<fw::SimdCeiling> ceiling_;
};

// Delimiters of every length the search treats apart (two bytes, the
// four-byte word compare, longer), including bytes with the top bit set and
// NUL bytes.
const std::string kDelimiters[] = {"mh", "mho", "mhod", "mhodx", "mhodmhod", std::string("\0\xff", 2),
                                   std::string("\x80\0\x7f\xfe", 4)};

std::string Printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// One delimiter at every position of texts longer than two vector blocks,
// the text itself starting at every address within a 32-byte block.
TEST_P(SplitMBSKernelTest, FindsADelimiterAtEveryPositionAndAlignment) {
  constexpr size_t kLength = 140;
  std::string buffer(kLength + 64, 'x');
  for (const std::string& d : kDelimiters) {
    for (size_t offset = 0; offset < 32; ++offset) {
      for (size_t at = 0; at + d.size() <= kLength; ++at) {
        std::string_view text(buffer.data() + offset, kLength);
        buffer.replace(offset + at, d.size(), d);
        ASSERT_EQ(fw::SplitMBS::Find(text, d, 0), at) << Printable(d) << " at " << at << " offset " << offset;
        ASSERT_EQ(fw::SplitMBS::Find(text, d, at), at) << Printable(d) << " at " << at << " offset " << offset;
        ASSERT_EQ(fw::SplitMBS::Find(text, d, at + 1), npos) << Printable(d) << " at " << at << " offset " << offset;
        buffer.replace(offset + at, d.size(), std::string(d.size(), 'x'));
      }
    }
  }
}

// A delimiter cut by the end of the text, or starting before `from`, is not
// there, though the bytes around the view would complete it.
TEST_P(SplitMBSKernelTest, IgnoresADelimiterCutByTheEdges) {
  for (const std::string& d : kDelimiters) {
    for (size_t length : {size_t{3}, size_t{16}, size_t{31}, size_t{32}, size_t{33}, size_t{64}, size_t{65}, size_t{100}}) {
      for (size_t cut = 1; cut < d.size(); ++cut) {
        if (length < cut) continue;
        // The delimiter's first `cut` bytes end the text; the rest follows it in memory.
        std::string buffer(length, 'x');
        buffer.replace(length - cut, cut, d.substr(0, cut));
        buffer += d.substr(cut);
        buffer += std::string(64, 'x');
        ASSERT_EQ(fw::SplitMBS::Find(std::string_view(buffer.data(), length), d, 0), npos)
            << Printable(d) << " cut after " << cut << " in " << length;
        // The same bytes with the search starting inside the delimiter.
        std::string_view whole(buffer);
        const size_t start = length - cut;
        ASSERT_EQ(fw::SplitMBS::Find(whole, d, start), start) << Printable(d);
        ASSERT_EQ(fw::SplitMBS::Find(whole, d, start + 1), whole.find(d, start + 1)) << Printable(d);
      }
    }
  }
}

// Near misses the candidate test lets through: the last bytes repeated, a
// prefix that starts again, the delimiter overlapping itself.
struct NearMiss {
  const char* text;
  const char* delimiter;
};

std::ostream& operator<<(std::ostream& os, const NearMiss& c) { return os << c.delimiter << " in " << c.text; }

const NearMiss kNearMisses[] = {
    {"mhmhod", "mhod"},          {"mhmhmhod", "mhod"},     {"mmhod", "mhod"},      {"ododododmhod", "mhod"},
    {"mhoXmhod", "mhod"},        {"xhodmhod", "mhod"},     {"mhodmhod", "mhod"},   {"mhoo", "mhod"},
    {"aaaaaaa", "aa"},           {"mhmhmhmhmhmh", "mhmh"}, {"mhodmhoXmhodmhod", "mhodmhod"},
    {"mhodmhodmhodx", "mhodx"}, {"hohohomho", "mho"},     {"mhiimhii", "mhii"},   {"MHODmhod", "mhod"},
};

// Each near miss padded on both sides so that it meets every part of the
// search: the bulk loops, their last block, and the tail.
TEST_P(SplitMBSKernelTest, NearMissesAgreeWithAPlainSearch) {
  for (const NearMiss& c : kNearMisses) {
    const std::string_view d = c.delimiter;
    for (std::string_view pad : {"x", "od", "h"}) {
      for (size_t left = 0; left <= 70; ++left) {
        std::string text;
        while (text.size() < left) text.append(pad);
        text.resize(left);
        text += c.text;
        for (size_t right = 0; right < 40; ++right) text += pad[right % pad.size()];
        for (size_t from = 0; from <= left + 20 && from <= text.size(); ++from)
          ASSERT_EQ(fw::SplitMBS::Find(text, d, from), std::string_view(text).find(d, from))
              << c << " padded with " << pad << " by " << left << " from " << from;
      }
    }
  }
}

// Texts of the delimiters' own letters, so candidates and near misses are
// everywhere, from every start.
TEST_P(SplitMBSKernelTest, NoiseAgreesWithAPlainSearchFromEveryStart) {
  uint32_t seed = 11;
  for (const std::string& d : kDelimiters) {
    for (size_t size = 0; size <= 150; ++size) {
      std::string text(size, 'x');
      for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = d[(seed >> 16) % d.size()];
      }
      for (size_t from = 0; from <= size + 1; ++from)
        ASSERT_EQ(fw::SplitMBS::Find(text, d, from), std::string_view(text).find(d, from))
            << Printable(d) << " in " << Printable(text) << " from " << from;
    }
  }
}

// The splitter cuts with the same search.
TEST_P(SplitMBSKernelTest, SplitCutsWhereAPlainSearchDoes) {
  uint32_t seed = 5;
  for (const std::string& d : kDelimiters) {
    for (size_t size : {size_t{1}, size_t{17}, size_t{63}, size_t{64}, size_t{129}, size_t{1000}}) {
      std::string text(size, 'x');
      for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = d[(seed >> 16) % d.size()];
      }
      std::vector<std::string> want;
      size_t start = 0;
      for (size_t at = text.find(d); at != npos; at = text.find(d, start)) {
        want.push_back(text.substr(start, at - start));
        start = at + d.size();
      }
      want.push_back(text.substr(start));
      fw::SplitMBS s;
      ASSERT_TRUE(s.SplitInPlace(text, d));
      ASSERT_EQ(s.Count(), static_cast<int64_t>(want.size())) << Printable(d) << " in " << Printable(text);
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.ItemView(static_cast<int64_t>(i) + 1), want[i]);
    }
  }
}

std::string LevelName(const ::testing::TestParamInfo<SimdLevel>& info) {
  static const char* const kNames[] = {"Portable", "Sse2", "Avx2", "Avx512"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, SplitMBSKernelTest, ::testing::ValuesIn(kAllLevels), LevelName);

}  // namespace

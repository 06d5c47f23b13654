// The decoders' vector kernels against their scalar kernels, pixel for
// pixel, at every instruction-set level the machine has, on noise of sizes
// that end in every kind of partial block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/CpuFeatures.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"

namespace {

using fw::SimdLevel;

constexpr SimdLevel kAllLevels[] = {SimdLevel::kPortable, SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};

SimdLevel Best() {
  fw::SimdCeiling none(SimdLevel::kAvx512);
  return fw::Simd();
}

fw::MemoryBlock MakeNoise(bool littleEndian) {
  fw::MemoryBlock block(720 * 480 * 4);
  block.LittleEndian = littleEndian;
  uint32_t seed = 0x2545F491u;
  for (int64_t i = 0; i < block.Size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    block.Data()[i] = static_cast<uint8_t>(seed >> 24);
  }
  return block;
}

// Enough noise for the largest frame, in either byte order.
const fw::MemoryBlock& Noise(bool littleEndian) {
  static const fw::MemoryBlock little = MakeNoise(true), big = MakeNoise(false);
  return littleEndian ? little : big;
}

using Decode = fw::Ref<fw::Picture> (*)(const fw::MemoryBlock&, int32_t, int32_t);

struct Decoder {
  const char* name;
  Decode decode;
  bool littleEndian;  // of the block; only the 16-bit decoders read it
};

const Decoder kDecoders[] = {
    {"RGB565 LE", &Module1::DrawRGB565, true},
    {"RGB565 BE", &Module1::DrawRGB565, false},
    {"RGB555 LE", &Module1::DrawRGB555, true},
    {"RGB555 BE", &Module1::DrawRGB555, false},
    {"RGB565 turned LE", &Module1::DrawRGB565_90, true},
    {"RGB565 turned BE", &Module1::DrawRGB565_90, false},
    {"RGB 32-bit", &Module1::DrawRGB_32BPP, true},
    {"UYVY interlaced", &Module1::DecodeUyVyInterlaced, true},
    {"YUV planar", &Module1::DecodeUyVyPlanar, true},
};

// Around the 4, 8 and 16 pixels of a vector step, odd widths for the YUV
// pairs, and the 4 columns by 8 or 16 rows of a turned block.
constexpr int32_t kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 320, 321};
constexpr int32_t kHeights[] = {1, 2, 7, 8, 9, 15, 16, 17, 33};

struct FrameSize {
  int32_t width, height;
};

// The device's own sizes.
constexpr FrameSize kFullSizes[] = {{720, 480}, {220, 176}, {320, 240}, {640, 480}};

// Each test runs with the ceiling at its level; levels the processor lacks
// are skipped.
class DecoderKernelsTest : public ::testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    if (GetParam() > Best()) GTEST_SKIP() << "the processor lacks this level";
    ceiling_.emplace(GetParam());
    ASSERT_EQ(fw::Simd(), GetParam());
  }

  // The decoder at this test's level gives the scalar kernels' pixels.
  static void ExpectScalarPixels(const Decoder& d, int32_t width, int32_t height) {
    SCOPED_TRACE(testing::Message() << d.name << " " << width << "x" << height);
    const fw::MemoryBlock& block = Noise(d.littleEndian);
    fw::Ref<fw::Picture> scalar;
    {
      fw::SimdCeiling portable(SimdLevel::kPortable);
      scalar = d.decode(block, width, height);
    }
    auto got = d.decode(block, width, height);
    ASSERT_TRUE(scalar);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), width);
    ASSERT_EQ(got->Height(), height);
    for (int32_t y = 0; y < height; ++y) {
      const uint32_t* want = scalar->RGBSurface().Row(y);
      const uint32_t* row = got->RGBSurface().Row(y);
      if (std::equal(row, row + width, want)) continue;
      for (int32_t x = 0; x < width; ++x)
        ASSERT_EQ(row[x], want[x]) << "pixel " << x << "," << y << std::hex << ": 0x" << row[x] << " for 0x" << want[x];
    }
  }

 private:
  std::optional<fw::SimdCeiling> ceiling_;
};

TEST_P(DecoderKernelsTest, EveryDecoderGivesTheScalarPixelsAtAwkwardSizes) {
  for (const Decoder& d : kDecoders)
    for (int32_t width : kWidths)
      for (int32_t height : kHeights) ExpectScalarPixels(d, width, height);
}

TEST_P(DecoderKernelsTest, EveryDecoderGivesTheScalarPixelsAtFullSize) {
  for (const Decoder& d : kDecoders)
    for (const FrameSize& s : kFullSizes) ExpectScalarPixels(d, s.width, s.height);
}

// The row step that callers run on their own buffers: from any byte
// alignment, into any word alignment, writing exactly n pixels.
TEST_P(DecoderKernelsTest, RGB565RowGivesTheScalarPixelsAndStaysInItsRow) {
  constexpr uint32_t kUntouched = 0xDEADBEEFu;
  constexpr int32_t kSlack = 40;
  const uint8_t* noise = Noise(true).Data();
  for (int32_t n : kWidths) {
    for (int srcOffset = 0; srcOffset < 4; ++srcOffset) {
      for (int outOffset = 0; outOffset < 4; ++outOffset) {
        SCOPED_TRACE(testing::Message() << n << " pixels, source +" << srcOffset << " bytes, out +" << outOffset << " words");
        std::vector<uint32_t> want(static_cast<size_t>(n));
        {
          fw::SimdCeiling portable(SimdLevel::kPortable);
          Module1::DrawRGB565Row(noise + srcOffset, want.data(), n);
        }
        std::vector<uint32_t> out(static_cast<size_t>(n) + 2 * kSlack, kUntouched);
        uint32_t* at = out.data() + kSlack + outOffset;
        Module1::DrawRGB565Row(noise + srcOffset, at, n);
        for (int32_t x = 0; x < n; ++x) ASSERT_EQ(at[x], want[size_t(x)]) << "pixel " << x;
        const ptrdiff_t start = at - out.data();
        for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(out.size()); ++i) {
          if (i >= start && i < start + n) continue;
          ASSERT_EQ(out[size_t(i)], kUntouched) << "word " << i - start << " from the row's start";
        }
      }
    }
  }
}

std::string LevelName(const ::testing::TestParamInfo<SimdLevel>& info) {
  static const char* const kNames[] = {"Portable", "Sse2", "Avx2", "Avx512"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, DecoderKernelsTest, ::testing::ValuesIn(kAllLevels), LevelName);

}  // namespace

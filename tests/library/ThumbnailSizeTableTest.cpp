// The thumbnail size table drawing a slot into its 50 x 41 picture, checked
// against the decoders and a plain placement of what they give.
#include "library/ThumbnailSizeTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/Module1Decoders.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The picture a slot should give: the decoder's picture drawn at (left,
// top) of white, or of black when the row fills first, then the outline.
std::vector<uint32_t> Expected(const std::string& slot, int32_t byteSize) {
  const StoredFormat& f = *ThumbnailSizeTable::Find(byteSize);
  const ThumbnailPlacement& row = *f.thumbnail;
  fw::MemoryBlock block = fw::MemoryBlock::FromString(slot);
  block.LittleEndian = true;
  fw::Ref<fw::Picture> decoded = f.decoder(block, f.width, f.height);
  std::vector<uint32_t> out(50 * 41, row.blackFill ? kBlack : kWhite);
  for (int y = 0; y < decoded->Height(); ++y)
    for (int x = 0; x < decoded->Width(); ++x) {
      const int tx = x + row.left, ty = y + row.top;
      if (tx < 50 && ty < 41) out[ty * 50 + tx] = decoded->RGBSurface().Row(y)[x];
    }
  if (row.outline)
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 50; ++x)
        if (x == 0 || y == 0 || x == 49 || y == 40) out[y * 50 + x] = kBlack;
  return out;
}

// Slots of one size whose words run through every 16-bit value in turn.
std::vector<std::string> EveryWord(int32_t byteSize) {
  std::vector<std::string> slots;
  uint32_t word = 0;
  while (word < 0x10000) {
    std::string slot(static_cast<size_t>(byteSize), '\0');
    for (int32_t i = 0; i + 1 < byteSize; i += 2, ++word) {
      slot[i] = static_cast<char>(word & 0xFF);
      slot[i + 1] = static_cast<char>((word >> 8) & 0xFF);
    }
    slots.push_back(slot);
  }
  return slots;
}

class DrawnAtOwnSize : public ::testing::TestWithParam<int32_t> {};

TEST_P(DrawnAtOwnSize, EveryWordAndEveryPixelAsTheDecoderGivesIt) {
  const int32_t byteSize = GetParam();
  for (const std::string& slot : EveryWord(byteSize)) {
    fw::Ref<fw::Picture> pic = ThumbnailSizeTable::Build(slot, byteSize);
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(pic->Width(), 50);
    ASSERT_EQ(pic->Height(), 41);
    const std::vector<uint32_t> want = Expected(slot, byteSize);
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 50; ++x)
        ASSERT_EQ(pic->RGBSurface().Row(y)[x], want[y * 50 + x]) << byteSize << " at " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawnAtOwnSize, ::testing::Values(2520, 3108, 4100));

// A squeezed slot gives the pixels of the decoder's picture scaled to its
// rectangle and drawn there on black: the slot is decoded and scaled
// straight into the thumbnail, and must not differ by a bit from that.
struct ScaledCase {
  int32_t byteSize;
  uint32_t user;
};

class DrawnScaled : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(DrawnScaled, EveryPixelAsTheDecodersPictureScaledGivesIt) {
  const ScaledCase c = GetParam();
  const StoredFormat& f = *ThumbnailSizeTable::Find(c.byteSize, 0, StoredFormatTable::Standard(), c.user);
  const ThumbnailPlacement& row = *f.thumbnail;
  ASSERT_TRUE(row.scaled);
  uint32_t seed = 12345;
  std::vector<std::string> slots = EveryWord(c.byteSize);
  for (int k = 0; k < 3; ++k) {  // and noise, which every scale step sees in all its taps
    std::string noise(static_cast<size_t>(c.byteSize), '\0');
    for (char& b : noise) b = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    slots.push_back(noise);
  }
  for (const std::string& slot : slots) {
    fw::Ref<fw::Picture> pic = ThumbnailSizeTable::Build(slot, f);
    ASSERT_NE(pic, nullptr);
    fw::MemoryBlock block = fw::MemoryBlock::FromString(slot);
    block.LittleEndian = true;
    fw::Ref<fw::Picture> scaled = f.decoder(block, f.width, f.height)->Scaled(row.width, row.height);
    ASSERT_NE(scaled, nullptr);
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 50; ++x) {
        const bool in = x >= row.left && x < row.left + row.width && y >= row.top && y < row.top + row.height;
        const uint32_t want = in ? scaled->RGBSurface().Row(y - row.top)[x - row.left] : kBlack;
        ASSERT_EQ(pic->RGBSurface().Row(y)[x], want) << c.byteSize << " at " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawnScaled,
                         ::testing::Values(ScaledCase{38400, kUsedByCreateThumPics},
                                           ScaledCase{12800, kUsedByCreateThumPics},
                                           ScaledCase{8192, kUsedByCreateThumPics},
                                           ScaledCase{6160, kUsedByCreateThumPics},
                                           ScaledCase{28800, kUsedBySQLCreateThumbPics}),
                         [](const ::testing::TestParamInfo<ScaledCase>& info) {
                           return std::to_string(info.param.byteSize);
                         });

TEST(ThumbnailSizeTable, ShortSlotsAndSizesWithoutARowGiveNothing) {
  EXPECT_EQ(ThumbnailSizeTable::Build(std::string(2519, '\x7f'), 2520), nullptr);
  EXPECT_EQ(ThumbnailSizeTable::Build(std::string(12799, '\x7f'), 12800), nullptr);
  EXPECT_EQ(ThumbnailSizeTable::Build(std::string(28800, '\x7f'), 28800), nullptr);
  EXPECT_EQ(ThumbnailSizeTable::Build("", 0), nullptr);
  // A longer slot draws from its first bytes.
  std::string longer(2600, '\0');
  longer[0] = '\xff';
  longer[1] = '\xff';
  fw::Ref<fw::Picture> pic = ThumbnailSizeTable::Build(longer, 2520);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->RGBSurface().Row(5)[4], kWhite);
  EXPECT_EQ(pic->RGBSurface().Row(5)[5], kBlack);
}

TEST(ThumbnailSizeTable, BlackPictureIsBlackEverywhere) {
  fw::Ref<fw::Picture> pic = ThumbnailSizeTable::BlackPicture();
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->Width(), 50);
  ASSERT_EQ(pic->Height(), 41);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(pic->RGBSurface().Row(y)[x], kBlack) << x << "," << y;
}

}  // namespace

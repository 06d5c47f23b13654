// Choosing the TV-output decoder by content and by the photo's other
// versions (the RGB versions are rows of imaging/StoredFormatTable).
#include <gtest/gtest.h>

#include <string>

#include "framework/paint/Jpeg.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"

using Module1::TVLayout;

// The table is passed through TVLayoutFor row by row. A JFIF start wins whatever the sizes are;
// failing that, a screen size of 307200 or a thumb size of 8192 selects Planar, and other sizes
// fall to Interlaced.
TEST(TVChoice, ContentThenSizes) {
  fw::Picture small(16, 16);
  const std::string jpeg = fw::JPEGExporter().Export(small);
  // Stops the test before almost[10] is written and before the first ten bytes are cut off below,
  // both of which need a longer string.
  ASSERT_GT(jpeg.size(), 11u);
  const fw::MemoryBlock jfif = fw::MemoryBlock::FromString(jpeg);
  const fw::MemoryBlock frame(691200);
  // Byte 10 closes the "JFIF" text at bytes 6 to 9, so this copy and the ten-byte cut each fail
  // the content test by that one byte.
  std::string almost = jpeg;
  almost[10] = ' ';  // "JFIF" without its zero byte
  const struct {
    const char* name;
    fw::MemoryBlock block;
    int32_t screen, thumb;
    TVLayout want;
  } cases[] = {
      {"JFIF, screen 307200", jfif, 307200, 0, TVLayout::JPEG},
      {"JFIF, thumb 8192", jfif, 0, 8192, TVLayout::JPEG},
      {"JFIF, other sizes", jfif, 153600, 2520, TVLayout::JPEG},
      {"frame, screen 307200", frame, 307200, 2520, TVLayout::Planar},
      {"frame, thumb 8192", frame, 77440, 8192, TVLayout::Planar},
      {"frame, other sizes", frame, 153600, 6160, TVLayout::Interlaced},
      {"no zero byte", fw::MemoryBlock::FromString(almost), 0, 0, TVLayout::Interlaced},
      {"too short for the test", fw::MemoryBlock::FromString(jpeg.substr(0, 10)), 307200, 0, TVLayout::Planar},
      {"empty", fw::MemoryBlock(0), 0, 0, TVLayout::Interlaced},
  };
  for (const auto& c : cases) EXPECT_EQ(Module1::TVLayoutFor(c.block, c.screen, c.thumb), c.want) << c.name;
  EXPECT_TRUE(Module1::StartsWithJFIF(jfif));
  EXPECT_FALSE(Module1::StartsWithJFIF(frame));
}

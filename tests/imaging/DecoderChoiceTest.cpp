// Choosing a decoder: the size table of the RGB versions and the TV-output
// layout test.
#include <gtest/gtest.h>

#include <string>

#include "framework/Jpeg.h"
#include "framework/MemoryBlock.h"
#include "framework/Picture.h"
#include "imaging/Module1Decoders.h"

using Module1::PixelLayout;
using Module1::ThumbFormat;
using Module1::TVLayout;

namespace {

constexpr uint32_t kScreen = Module1::kUsedByPreview | Module1::kUsedByQuickSave | Module1::kUsedByCopy;
constexpr uint32_t kBoth = Module1::kUsedByCreateThumPics | Module1::kUsedBySQLCreateThumbPics;

}  // namespace

TEST(SizeTable, EveryRow) {
  const ThumbFormat want[] = {
      {46464, 176, 132, PixelLayout::RGB565, true, true, kScreen, &Module1::DrawRGB565},
      {77440, 220, 176, PixelLayout::RGB565Turned, true, true, kScreen, &Module1::DrawRGB565_90},
      {153600, 320, 240, PixelLayout::RGB565, false, true, kScreen, &Module1::DrawRGB565},
      {307200, 320, 240, PixelLayout::BGRX32, false, true, Module1::kUsedByPreview | Module1::kUsedByCopy,
       &Module1::DrawRGB_32BPP},
      {524288, 512, 512, PixelLayout::RGB565, false, true, kScreen, &Module1::DrawRGB565},
      {614400, 640, 480, PixelLayout::RGB555, false, true, kScreen, &Module1::DrawRGB555},
      {2520, 42, 30, PixelLayout::RGB565, false, false, kBoth, &Module1::DrawRGB565},
      {3108, 42, 37, PixelLayout::RGB565, false, false, kBoth, &Module1::DrawRGB565},
      {4100, 50, 41, PixelLayout::RGB565, false, false, kBoth, &Module1::DrawRGB565},
      {6160, 56, 55, PixelLayout::RGB555, false, false, kBoth, &Module1::DrawRGB555},
      {8192, 64, 64, PixelLayout::RGB565, false, false, kBoth, &Module1::DrawRGB565},
      {12800, 80, 80, PixelLayout::RGB565, false, false, Module1::kUsedByCreateThumPics, &Module1::DrawRGB565},
      {28800, 120, 120, PixelLayout::RGB555, false, false, Module1::kUsedBySQLCreateThumbPics, &Module1::DrawRGB555},
      {38400, 160, 120, PixelLayout::RGB555, false, false, Module1::kUsedByCreateThumPics, &Module1::DrawRGB555},
  };
  for (const ThumbFormat& w : want) {
    SCOPED_TRACE(w.byteSize);
    const ThumbFormat* f = Module1::FormatForByteSize(w.byteSize);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->byteSize, w.byteSize);
    EXPECT_EQ(f->width, w.width);
    EXPECT_EQ(f->height, w.height);
    EXPECT_EQ(f->layout, w.layout);
    EXPECT_EQ(f->bigEndian, w.bigEndian);
    EXPECT_EQ(f->screen, w.screen);
    EXPECT_EQ(f->users, w.users);
    EXPECT_EQ(f->decoder, w.decoder);
    const int bytesPerPixel = w.layout == PixelLayout::BGRX32 ? 4 : 2;
    EXPECT_EQ(int64_t(w.width) * w.height * bytesPerPixel, w.byteSize);

    // A block of exactly that size decodes to the row's size.
    fw::MemoryBlock block(w.byteSize);
    auto pic = Module1::DrawStoredVersion(block, *f);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), w.width);
    EXPECT_EQ(pic->Height(), w.height);
    EXPECT_EQ(block.LittleEndian, !w.bigEndian);
  }
}

TEST(SizeTable, UnknownSizesAndCallers) {
  for (int32_t size : {0, -1, 1, 691200, 518400, 46465, 8191})
    EXPECT_EQ(Module1::FormatForByteSize(size), nullptr) << size;
  // Each caller decodes only its own rows.
  EXPECT_EQ(Module1::FormatForByteSize(307200, Module1::kUsedByQuickSave), nullptr);
  EXPECT_NE(Module1::FormatForByteSize(307200, Module1::kUsedByPreview), nullptr);
  EXPECT_EQ(Module1::FormatForByteSize(12800, Module1::kUsedBySQLCreateThumbPics), nullptr);
  EXPECT_EQ(Module1::FormatForByteSize(38400, Module1::kUsedBySQLCreateThumbPics), nullptr);
  EXPECT_EQ(Module1::FormatForByteSize(28800, Module1::kUsedByCreateThumPics), nullptr);
  EXPECT_EQ(Module1::FormatForByteSize(8192, Module1::kUsedByPreview), nullptr);
  EXPECT_EQ(Module1::FormatForByteSize(77440, Module1::kUsedByCreateThumPics), nullptr);
}

TEST(SizeTable, BigEndianScreenImageIsRed) {
  // F8 00 is red only when read big-endian, as the table asks for 77440.
  const ThumbFormat* f = Module1::FormatForByteSize(77440);
  ASSERT_NE(f, nullptr);
  fw::MemoryBlock block(77440);
  for (int64_t i = 0; i < block.Size(); i += 2) block.SetByte(i, 0xF8);
  auto pic = Module1::DrawStoredVersion(block, *f);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->RGBSurface().Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pic->RGBSurface().Pixel(219, 175), 0xFF0000u);
}

TEST(TVChoice, ContentThenSizes) {
  fw::Picture small(16, 16);
  const std::string jpeg = fw::JPEGExporter().Export(small);
  ASSERT_GT(jpeg.size(), 11u);
  const fw::MemoryBlock jfif = fw::MemoryBlock::FromString(jpeg);
  const fw::MemoryBlock frame(691200);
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

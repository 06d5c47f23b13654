// The one table of stored formats: every row the program knows, which
// callers decode which rows, the rows picked by format number where two
// formats share a size, and the rows tried for sizes without one.
#include "imaging/StoredFormatTable.h"

#include <gtest/gtest.h>

#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"

namespace {

constexpr uint32_t kScreen = kUsedByPreview | kUsedByQuickSave | kUsedByCopy | kFiledByPhotoDatabase;
constexpr uint32_t kBoth = kUsedByCreateThumPics | kUsedBySQLCreateThumbPics | kFiledByPhotoDatabase;

struct Row {
  int32_t byteSize, formatId, width, height;
  PixelLayout layout;
  bool bigEndian;
  StoredView view;
  uint32_t users;
  RGBDecoder decoder;
};

TEST(StoredFormatTable, EveryRowDecodesAtItsSize) {
  const Row want[] = {
      {46464, 0, 176, 132, PixelLayout::RGB565, true, StoredView::Screen, kScreen, &Module1::DrawRGB565},
      {77440, 0, 220, 176, PixelLayout::RGB565Turned, true, StoredView::Screen, kScreen, &Module1::DrawRGB565_90},
      {153600, 0, 320, 240, PixelLayout::RGB565, false, StoredView::Screen, kScreen, &Module1::DrawRGB565},
      {153600, 1083, 240, 320, PixelLayout::RGB565, false, StoredView::Screen, kScreen, &Module1::DrawRGB565},
      {307200, 0, 320, 240, PixelLayout::BGRX32, false, StoredView::Screen, kScreen, &Module1::DrawRGB_32BPP},
      {524288, 0, 512, 512, PixelLayout::RGB565, false, StoredView::Screen, kScreen, &Module1::DrawRGB565},
      {614400, 0, 640, 480, PixelLayout::RGB555, false, StoredView::Screen, kScreen, &Module1::DrawRGB555},
      {2520, 0, 42, 30, PixelLayout::RGB565, false, StoredView::Thumbnail, kBoth, &Module1::DrawRGB565},
      {3108, 0, 42, 37, PixelLayout::RGB565, false, StoredView::Thumbnail, kBoth, &Module1::DrawRGB565},
      {4100, 0, 50, 41, PixelLayout::RGB565, false, StoredView::Thumbnail, kBoth, &Module1::DrawRGB565},
      {6160, 0, 56, 55, PixelLayout::RGB555, false, StoredView::Thumbnail, kBoth, &Module1::DrawRGB555},
      {8192, 0, 64, 64, PixelLayout::RGB565, false, StoredView::Thumbnail, kBoth, &Module1::DrawRGB565},
      {12800, 0, 80, 80, PixelLayout::RGB565, false, StoredView::Thumbnail,
       kUsedByCreateThumPics | kFiledByPhotoDatabase, &Module1::DrawRGB565},
      {28800, 0, 120, 120, PixelLayout::RGB555, false, StoredView::Thumbnail, kUsedBySQLCreateThumbPics,
       &Module1::DrawRGB555},
      {38400, 0, 160, 120, PixelLayout::RGB555, false, StoredView::Thumbnail,
       kUsedByCreateThumPics | kFiledByPhotoDatabase, &Module1::DrawRGB555},
  };
  const StoredFormatTable& table = StoredFormatTable::Standard();
  for (const Row& w : want) {
    SCOPED_TRACE(std::to_string(w.byteSize) + "/" + std::to_string(w.formatId));
    const StoredFormat* f = table.BySize(w.byteSize, w.formatId);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->formatId, w.formatId);
    EXPECT_EQ(f->width, w.width);
    EXPECT_EQ(f->height, w.height);
    EXPECT_EQ(f->layout, w.layout);
    EXPECT_EQ(f->bigEndian, w.bigEndian);
    EXPECT_EQ(f->view, w.view);
    EXPECT_EQ(f->users, w.users);
    EXPECT_EQ(f->decoder, w.decoder);
    EXPECT_EQ(f->BytesNeeded(), w.byteSize);
    // Thumbnails, and only they, have a place in the 50 x 41 picture and a "/" path.
    EXPECT_EQ(f->thumbnail.has_value(), w.view == StoredView::Thumbnail);
    if (w.view == StoredView::Thumbnail) {
      EXPECT_TRUE(f->convertedPath);
    }

    fw::MemoryBlock block(w.byteSize);
    auto pic = DecodeStoredVersion(block, *f);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), w.width);
    EXPECT_EQ(pic->Height(), w.height);
    EXPECT_EQ(block.LittleEndian, !w.bigEndian);
  }
}

TEST(StoredFormatTable, FormatNumbersPickAmongRowsOfOneSize) {
  const StoredFormatTable& table = StoredFormatTable::Standard();
  // The fourth nano's portrait slot is known by its number; every other
  // number of that size is the 320 x 240 slot.
  EXPECT_EQ(table.BySize(153600, 1083)->width, 240);
  for (int32_t id : {0, 1019, 1024, 1066, -1}) EXPECT_EQ(table.BySize(153600, id)->width, 320) << id;
  // A size with one row ignores the number.
  EXPECT_EQ(table.BySize(77440, 1083)->width, 220);
  // The portrait slot ranks below the 320 x 240 one, both below the 32-bit screen.
  EXPECT_LT(table.RankOf(153600, 1083), table.RankOf(153600, 1024));
  EXPECT_LT(table.RankOf(153600, 1024), table.RankOf(307200, 0));
  EXPECT_EQ(table.RankOf(0, 0), 0);
}

TEST(StoredFormatTable, UnknownSizesAndCallers) {
  const StoredFormatTable& t = StoredFormatTable::Standard();
  for (int32_t size : {0, -1, 1, 518400, 46465, 8191, 22880}) EXPECT_EQ(t.BySize(size, 0), nullptr) << size;
  // Each caller decodes only its own rows.
  EXPECT_NE(t.ForUser(307200, 0, kUsedByQuickSave), nullptr);
  EXPECT_NE(t.ForUser(307200, 0, kUsedByPreview), nullptr);
  EXPECT_EQ(t.ForUser(12800, 0, kUsedBySQLCreateThumbPics), nullptr);
  EXPECT_EQ(t.ForUser(38400, 0, kUsedBySQLCreateThumbPics), nullptr);
  EXPECT_EQ(t.ForUser(28800, 0, kUsedByCreateThumPics), nullptr);
  EXPECT_EQ(t.ForUser(28800, 0, kFiledByPhotoDatabase), nullptr);
  EXPECT_EQ(t.ForUser(8192, 0, kUsedByPreview), nullptr);
  EXPECT_EQ(t.ForUser(77440, 0, kUsedByCreateThumPics), nullptr);
}

TEST(StoredFormatTable, RowsForSizesWithoutOne) {
  const StoredFormatTable& t = StoredFormatTable::Standard();
  auto record = [&](int32_t size, int32_t id, int32_t alt, int32_t h, int32_t w) {
    return t.ForRecord(kFiledByPhotoDatabase, size, id, alt, h, w);
  };
  // A size with a row is decided by it, whatever else the record says.
  EXPECT_EQ(record(2520, 4005, 307200, 480, 640)->view, StoredView::Thumbnail);
  EXPECT_EQ(record(691200, 4005, 0, 0, 0)->view, StoredView::TV);
  // TV by geometry comes before the high-resolution numbers.
  EXPECT_EQ(record(999, 4006, 307200, 480, 0)->view, StoredView::TV);
  EXPECT_EQ(record(999, 1000, 307200, 240, 640)->view, StoredView::TV);
  EXPECT_EQ(record(999, 4006, 307200, 240, 320)->layout, PixelLayout::ImageFile);
  EXPECT_EQ(record(999, 4035, 0, 0, 0)->view, StoredView::Screen);
  EXPECT_EQ(record(999, 1000, 0, 480, 640), nullptr);
  EXPECT_EQ(record(22880, 1015, 0, 88, 130), nullptr);
}

TEST(StoredFormatTable, BigEndianScreenImageIsRed) {
  // F8 00 is red only when read big-endian, as the table asks for 77440.
  const StoredFormat* f = StoredFormatTable::Standard().BySize(77440, 0);
  ASSERT_NE(f, nullptr);
  fw::MemoryBlock block(77440);
  for (int64_t i = 0; i < block.Size(); i += 2) block.SetByte(i, 0xF8);
  auto pic = DecodeStoredVersion(block, *f);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->RGBSurface().Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pic->RGBSurface().Pixel(219, 175), 0xFF0000u);
}

}  // namespace

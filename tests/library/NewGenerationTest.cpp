// A device generation the program has never seen is one row of the table
// of stored formats: with its rows the reader files its records and paths
// and the thumbnail stage draws its thumbnails; without them both pass its
// records over.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "framework/core/Application.h"
#include "imaging/StoredFormatTable.h"
#include "imaging/Module1Decoders.h"

namespace {

using fixtures::IpodLibrary;
using fixtures::Role;
using fixtures::SlotLayout;

// 100 x 100 thumbnails and 480 x 360 screens, both 5-6-5; the thumbnail row
// is known by its format number as well, as for two formats of one size.
fixtures::Generation Imaginary() {
  return {"imaginary iPod",
          {
              {3001, 20000, 100, 100, SlotLayout::RGB565LE, Role::Thumbnail, 0, 0},
              {3002, 345600, 480, 360, SlotLayout::RGB565LE, Role::Screen, 0, 0},
          }};
}

StoredFormatTable WithImaginaryRows() {
  std::vector<StoredFormat> rows = StoredFormatTable::StandardRows();
  StoredFormat thumb =
      StoredFormat::Of(FormatMatch::BySize, 20000, 3001, 100, 100, PixelLayout::RGB565, false, StoredView::Thumbnail,
                       kUsedByCreateThumPics | kFiledByPhotoDatabase, &Module1::DrawRGB565);
  thumb.convertedPath = true;
  thumb.thumbnail = ThumbnailPlacement{true, true, 4, 0, 41, 41, false};
  StoredFormat screen =
      StoredFormat::Of(FormatMatch::BySize, 345600, 0, 480, 360, PixelLayout::RGB565, false, StoredView::Screen,
                       kUsedByPreview | kUsedByQuickSave | kUsedByCopy | kFiledByPhotoDatabase, &Module1::DrawRGB565);
  rows.push_back(thumb);
  rows.push_back(screen);
  return StoredFormatTable(rows);
}

class NewGeneration : public loadertest::LoaderTest {
 protected:
  void LoadWith(const StoredFormatTable& formats) {
    loadertest::TestLoader reader(formats);
    reader.MakeSplitters();
    reader.ReadPhotoDatabase(*DatabaseFile());
    reader.CreateThumPics();
    messages = reader.sink.messages;
  }
  std::vector<std::string> messages;
};

TEST_F(NewGeneration, IsReadOnceItsRowsAreInTheTable) {
  IpodLibrary lib(Imaginary(), 3);
  lib.AddLibraryAlbum();
  Present(lib);
  const StoredFormatTable formats = WithImaginaryRows();

  LoadWith(formats);

  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(Module1::totalImages, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Module1::aThumbInfo(i, 2), 20000);
    EXPECT_EQ(Module1::aThumbFile(i), "/Thumbs/F3001_1.ithmb");
    EXPECT_EQ(Module1::aFullScrInfo(i, 2), 345600);
    EXPECT_EQ(Module1::aFullScrFile(i), ":Thumbs:F3002_1.ithmb");
    // The solid thumbnail squeezed into 41 x 41 at (4, 0), black around it.
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    const fw::Picture& pic = *Module1::aThumbnails(i);
    const fixtures::Rgb c = lib.PatternOf(i, *lib.FormatOfRole(Role::Thumbnail))(0, 0);
    EXPECT_TRUE(loadertest::Near(pic.RGBSurface().Pixel(20, 20) & 0xFFFFFF,
                                 loadertest::Widen565(fixtures::To565(c)), 1));
    EXPECT_EQ(pic.RGBSurface().Pixel(1, 20) & 0xFFFFFF, 0u);
  }
  // The screen row decodes at the new row's size.
  const StoredFormat* screen = formats.ForUser(345600, 3002, kUsedByPreview);
  ASSERT_NE(screen, nullptr);
  fw::MemoryBlock block(345600);
  auto pic = DecodeStoredVersion(block, *screen);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 480);
  EXPECT_EQ(pic->Height(), 360);
  // No window and no GUI platform was needed for any of it.
  EXPECT_FALSE(fw::Runtime::Started());
}

TEST_F(NewGeneration, IsPassedOverWithoutItsRows) {
  IpodLibrary lib(Imaginary(), 2);
  Present(lib);

  LoadWith(StoredFormatTable::Standard());

  ASSERT_EQ(Module1::totalImages, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Module1::aThumbInfo(i, 2), 0);
    EXPECT_EQ(Module1::aThumbFile(i), "");
    EXPECT_EQ(Module1::aFullScrInfo(i, 2), 0);
    EXPECT_EQ(Module1::aThumbnails(i), nullptr);
  }
}

}  // namespace

/*
 * Checks the shared photo and album tables in Module1 and the small routines that work on them:
 * sizing, looking up an album entry's photo, counting checked photos, and painting a shaded band.
 * The tables are static, so the fixture puts them back to their start values on both sides of a
 * test and none sees another's rows. Tests size the tables first and then fill them by hand,
 * because a table starts with upper bound -1, which means no rows.
 */
#include "library/Module1.h"

#include <gtest/gtest.h>


#include <climits>
#include <functional>
#include <string>

#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"

namespace {

class Module1Test : public ::testing::Test {
 protected:
  void SetUp() override { Module1::ResetToStartValues(); }
  void TearDown() override { Module1::ResetToStartValues(); }
};

TEST_F(Module1Test, StartValues) {
  EXPECT_EQ(Module1::aImageInfo.UBound(1), -1);
  EXPECT_EQ(Module1::aAlbumNames.UBound(), -1);
  EXPECT_TRUE(Module1::loadThumbnails);
  EXPECT_FALSE(Module1::CopyOverOrig);
  EXPECT_EQ(Module1::dImageUUID, nullptr);
}

// The argument is the last row's index, not a count: 4 gives rows 0 to 4, and -1 gives none.
// Sizing clears as well as resizes, so a second load cannot show names, paths or pictures from the
// first.
TEST_F(Module1Test, DimensionImageArraysDiscardsTheOldLibrary) {
  Module1::DimensionImageArrays(4);
  Module1::aImageInfo(1, 0) = 77;
  Module1::aThumbInfo(2, 6) = 320;
  Module1::aImageName(3) = "old";
  Module1::aFullResFile(0) = "F00:x.jpg";
  Module1::aThumbnails(0) = std::make_shared<fw::Picture>(2, 2);
  (*Module1::dImageUUID)["abc"] = 1;

  Module1::DimensionImageArrays(-1);
  for (int64_t ub : {Module1::aImageInfo.UBound(1), Module1::aThumbInfo.UBound(1),
                     Module1::aFullScrInfo.UBound(1), Module1::aVideoInfo.UBound(1), Module1::aFullResInfo.UBound(1),
                     Module1::aImageName.UBound(), Module1::aThumbnails.UBound(), Module1::aThumbFile.UBound(),
                     Module1::aFullScrFile.UBound(), Module1::aVideoFile.UBound(), Module1::aFullResFile.UBound(),
                     Module1::aImageAddAttributesID.UBound()})
    EXPECT_EQ(ub, -1);
  // An empty library still has a UUID dictionary, unlike the start state, where the pointer is
  // null.
  ASSERT_NE(Module1::dImageUUID, nullptr);
  EXPECT_TRUE(Module1::dImageUUID->empty());

  Module1::DimensionImageArrays(2);
  EXPECT_EQ(Module1::aImageInfo.UBound(1), 2);
  EXPECT_EQ(Module1::aImageInfo.UBound(2), 5);
  EXPECT_EQ(Module1::aThumbInfo.UBound(2), 6);
  EXPECT_EQ(Module1::aImageInfo(1, 0), 0u);
  EXPECT_EQ(Module1::aThumbInfo(2, 6), 0);
  EXPECT_EQ(Module1::aImageName(2), "");
  EXPECT_EQ(Module1::aFullResFile(0), "");
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
  EXPECT_THROW(Module1::aImageInfo(3, 0), fw::OutOfBoundsException);
}

TEST_F(Module1Test, DimensionAlbumArraysGivesEmptyAlbums) {
  Module1::DimensionAlbumArrays(1, 1);
  Module1::aAlbumNames(0) = "old";
  Module1::isSelected(0, 1) = true;
  // Row 0 exists before and after this call, so the checks below prove that a kept index is
  // cleared too, not merely that new rows start empty.
  Module1::DimensionAlbumArrays(0, 9);
  EXPECT_EQ(Module1::aAlbumNames.UBound(), 0);
  EXPECT_EQ(Module1::aAlbumImages.UBound(2), 9);
  EXPECT_EQ(Module1::aAlbumNames(0), "");
  EXPECT_EQ(Module1::aAlbumSelected(0), 0);
  for (int p = 0; p <= 9; ++p) EXPECT_FALSE(Module1::isSelected(0, p));
}

TEST_F(Module1Test, DecodeAlbumEntryID) {
  EXPECT_EQ(Module1::DecodeAlbumEntryID(5), 0);  // empty table
  Module1::DimensionImageArrays(3);
  const uint32_t ids[] = {100, 200, 300, 200};
  for (int i = 0; i < 4; ++i) Module1::aImageInfo(i, 0) = ids[i];
  // The id 200 stands in rows 1 and 3 and the first one wins. An unknown id such as 999 gives 0,
  // which a caller cannot tell from a match on photo 0.
  struct Case {
    int32_t id;
    int32_t photo;
  } cases[] = {{100, 0}, {300, 2}, {200, 1}, {999, 0}};
  for (const auto& c : cases) EXPECT_EQ(Module1::DecodeAlbumEntryID(c.id), c.photo) << c.id;
  // Ids compare as 32-bit values.
  Module1::aImageInfo(3, 0) = 0xFFFFFFFFu;
  // The signed -1 has the same 32 bits as 0xFFFFFFFF in row 3, so it must match there.
  EXPECT_EQ(Module1::DecodeAlbumEntryID(-1), 3);
}

TEST_F(Module1Test, NumSelectedImagesCountsPerCheckedAlbum) {
  EXPECT_EQ(Module1::numSelectedImages(), 0);
  Module1::DimensionAlbumArrays(3, 4);
  Module1::totalAlbums = 4;
  for (int a = 0; a < 4; ++a) Module1::aAlbumInfo(a) = 5;
  // Album 1: every mark set but the album's state 0, so none count.
  for (int p = 0; p < 5; ++p) Module1::isSelected(1, p) = true;
  // One photo checked in albums 0 and 3.
  Module1::isSelected(0, 2) = true;
  Module1::isSelected(3, 0) = true;
  // States 2 and 1 both let an album's marks count. Albums 0 and 3 have one mark each, giving 2,
  // while the five marks in album 1 add nothing.
  Module1::aAlbumSelected(0) = 2;
  Module1::aAlbumSelected(3) = 1;
  EXPECT_EQ(Module1::numSelectedImages(), 2);
  // Marks beyond an album's count are not its photos.
  Module1::aAlbumInfo(3) = 0;
  EXPECT_EQ(Module1::numSelectedImages(), 1);
}

TEST_F(Module1Test, ApplicationNameWithoutLocalisation) {
  EXPECT_EQ(Module1::kApplicationName(""), "Kestrova Photo");
}

// Band colours as the album list header paints them.
TEST_F(Module1Test, GradientShadesEvenlyUnderItsEdgeLine) {
  fw::Picture pic(20, 20);
  Module1::gradient(pic.Graphics(), 1, 15, fw::RGB(229, 229, 229), fw::RGB(140, 140, 140), fw::RGB(233, 233, 233), 20);
  // Row 1 is the edge line. Below it the shade is 229 - 89 * k / 15 with k = row - 1, rounded
  // down: row 9 has k = 8, so 181.53 becomes 181. A length of 15 covers sixteen rows, 1 to 16, and
  // the last one lands exactly on 140.
  const int expected[] = {233, 223, 217, 211, 205, 199, 193, 187, 181, 175, 169, 163, 157, 151, 145, 140};
  for (int row = 1; row <= 16; ++row) {
    EXPECT_EQ(pic.RGBSurface().Pixel(5, row), fw::RGB(expected[row - 1], expected[row - 1], expected[row - 1])) << row;
  }
  EXPECT_EQ(pic.RGBSurface().Pixel(5, 0), fw::RGB(255, 255, 255));  // above the band
  EXPECT_EQ(pic.RGBSurface().Pixel(5, 17), fw::RGB(255, 255, 255));
  // The graphics object is left with the edge colour as its ForeColor, so later drawing on it
  // starts from that.
  EXPECT_EQ(pic.Graphics().ForeColor, fw::RGB(233, 233, 233));
}

TEST_F(Module1Test, GradientWithEqualColoursIsFlat) {
  fw::Picture pic(10, 20);
  Module1::gradient(pic.Graphics(), 0, 17, fw::RGB(67, 151, 238), fw::RGB(67, 151, 238), fw::RGB(0, 92, 217), 10);
  EXPECT_EQ(pic.RGBSurface().Pixel(3, 0), fw::RGB(0, 92, 217));
  for (int row = 1; row <= 17; ++row) EXPECT_EQ(pic.RGBSurface().Pixel(3, row), fw::RGB(67, 151, 238)) << row;
}

}  // namespace

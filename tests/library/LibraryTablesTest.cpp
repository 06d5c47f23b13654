// The tables object: its bounds-checked reads on tables that a load left
// ragged (counts beyond the rows, rows of unequal length) and on empty ones,
// the program's names as its members, and readers that fill the tables they
// are given and nothing else.
#include "library/LibraryTables.h"

#include <gtest/gtest.h>

#include <string>

#include "LoaderTestSupport.h"
#include "framework/core/FolderItem.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "library/ThumbnailLoader.h"
#include "tests/fixtures/PhotosSqliteWriter.h"

namespace {

// Albums 0..3 counting 3, 6, -2 and 5 photos; photo numbers for albums 0..2
// at positions 0..3 (album a, position p holds 10 a + p); check boxes for
// albums 0..1 at positions 0..2. Names and check states for albums 0..2.
LibraryTables Ragged() {
  LibraryTables t;
  t.totalAlbums = 5;
  t.aAlbumInfo.Redim(3);
  const int32_t counts[] = {3, 6, -2, 5};
  for (int a = 0; a < 4; ++a) t.aAlbumInfo(a) = counts[a];
  t.aAlbumImages.Redim(2, 3);
  for (int a = 0; a <= 2; ++a)
    for (int p = 0; p <= 3; ++p) t.aAlbumImages(a, p) = 10 * a + p;
  t.isSelected.Redim(1, 2);
  t.aAlbumNames.Redim(3);
  t.aAlbumSelected.Redim(2);
  // Names and information for photos 0..1, names for 2 as well; an original for photo 1.
  t.aImageName.Redim(2);
  t.aImageInfo.Redim(1, 5);
  t.aFullResFile.Redim(1);
  t.aFullResFile(1) = "F01:IMG_0001.JPG";
  return t;
}

TEST(LibraryTablesTest, AlbumReadsInsideAndOutsideTheTables) {
  const LibraryTables ragged = Ragged(), empty;
  struct Case {
    int64_t album, position;
    int32_t photo;            // -1: no photo there
    int32_t count;            // AlbumPhotoCount(album)
    int64_t selectable;       // SelectionLength(album)
    bool box;                 // HasSelectionEntry(album, position)
  } cases[] = {
      {0, 0, 0, 3, 3, true},
      {0, 2, 2, 3, 3, true},
      {0, 3, -1, 3, 3, false},   // past the album's count
      {0, -1, -1, 3, 3, false},
      {1, 3, 13, 6, 3, false},   // a photo, but no check box there
      {1, 4, -1, 6, 3, false},   // counted, but past the photo numbers
      {2, 0, -1, 0, 0, false},   // a count below 0 counts none
      {3, 0, -1, 5, 0, false},   // counted, but no row of photo numbers
      {4, 0, -1, 0, 0, false},   // no album row at all
      {-1, 0, -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("album " + std::to_string(c.album) + ", position " + std::to_string(c.position));
    int32_t photo = -1;
    EXPECT_EQ(ragged.PhotoAt(c.album, c.position, photo), c.photo >= 0);
    EXPECT_EQ(photo, c.photo);
    EXPECT_EQ(ragged.AlbumPhotoCount(c.album), c.count);
    EXPECT_EQ(ragged.SelectionLength(c.album), c.selectable);
    EXPECT_EQ(ragged.HasSelectionEntry(c.album, c.position), c.box);

    photo = -1;
    EXPECT_FALSE(empty.PhotoAt(c.album, c.position, photo));
    EXPECT_EQ(photo, -1);
    EXPECT_EQ(empty.AlbumPhotoCount(c.album), 0);
    EXPECT_EQ(empty.SelectionLength(c.album), 0);
    EXPECT_FALSE(empty.HasSelectionEntry(c.album, c.position));
  }
}

TEST(LibraryTablesTest, HeldAlbumsIsTheShortestRowWithinTheCount) {
  LibraryTables t = Ragged();
  EXPECT_EQ(t.HeldAlbums(), 3);  // check states for albums 0..2 only
  t.totalAlbums = 2;
  EXPECT_EQ(t.HeldAlbums(), 2);
  t.totalAlbums = -1;
  EXPECT_EQ(t.HeldAlbums(), 0);
  EXPECT_EQ(LibraryTables().HeldAlbums(), 0);
}

TEST(LibraryTablesTest, PhotoReadsInsideAndOutsideTheTables) {
  const LibraryTables ragged = Ragged(), empty;
  struct Case {
    int64_t photo;
    bool held;
    const char* original;
  } cases[] = {
      {0, true, ""},
      {1, true, "F01:IMG_0001.JPG"},
      {2, false, ""},  // a name, but no information row
      {3, false, ""},
      {-1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("photo " + std::to_string(c.photo));
    EXPECT_EQ(ragged.HoldsPhoto(c.photo), c.held);
    EXPECT_EQ(ragged.OriginalFile(c.photo), c.original);
    EXPECT_FALSE(empty.HoldsPhoto(c.photo));
    EXPECT_EQ(empty.OriginalFile(c.photo), "");
  }
}

TEST(LibraryTablesTest, TheProgramsNamesAreItsTablesAndAResetIsOneAssignment) {
  Module1::tables = LibraryTables();
  Module1::DimensionImageArrays(2);
  Module1::totalImages = 3;
  Module1::aImageName(1) = "IMG_0001";
  EXPECT_EQ(Module1::tables.totalImages, 3);
  EXPECT_EQ(Module1::tables.aImageName(1), "IMG_0001");
  ASSERT_NE(Module1::tables.dImageUUID, nullptr);

  Module1::tables = LibraryTables();
  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::aImageName.Count(), 0);
  EXPECT_EQ(Module1::aImageInfo.UBound(1), -1);
  EXPECT_EQ(Module1::dImageUUID, nullptr);
}

// Readers and the thumbnail stage given tables of their own fill those, and
// the program's stay as they were.
using ReadersFillTheirOwnTables = loadertest::LoaderTest;

TEST_F(ReadersFillTheirOwnTables, PhotoDatabaseAndThumbnails) {
  fixtures::IpodLibrary lib(fixtures::IpodVideo(), 4, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  lib.AddAlbum("Holiday", {3, 1});
  Present(lib);

  LibraryTables own;
  loadertest::RecordingSink sink;
  PhotoDatabaseReader reader(sink, StoredFormatTable::Standard(), own);
  ThumbnailLoader thumbnails(sink, nullptr, StoredFormatTable::Standard(), own);
  reader.MakeSplitters();
  reader.ReadPhotoDatabase(*DatabaseFile());
  thumbnails.CreateThumPics();

  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(own.totalImages, 4);
  EXPECT_EQ(own.totalAlbums, 2);
  EXPECT_EQ(own.AlbumPhotoCount(1), 2);
  int32_t photo = -1;
  EXPECT_TRUE(own.PhotoAt(1, 0, photo));
  EXPECT_EQ(photo, 3);
  for (int i = 0; i < 4; ++i) EXPECT_NE(own.aThumbnails(i), nullptr) << i;

  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::totalAlbums, 0);
  EXPECT_EQ(Module1::aImageName.Count(), 0);
  EXPECT_EQ(Module1::aThumbnails.Count(), 0);
}

TEST(ReadersFillTheirOwnTablesSQL, PhotosSqlite) {
  Module1::ResetToStartValues();
  const std::string folder = fixtures::MakeTempFolder("kp-own-tables");
  fixtures::PhotosSqliteWriter lib(fixtures::PhotosSystem::Later);
  for (int i = 0; i < 3; ++i) {
    fixtures::PhotosAsset a;
    a.uuid = fixtures::PhotosSqliteWriter::Uuid(static_cast<uint32_t>(i));
    a.file = "IMG_" + std::to_string(1000 + i) + ".JPG";
    a.thumbnailIndex = i;
    lib.assets.push_back(a);
  }
  lib.Write(folder + "/Photos.sqlite");

  LibraryTables own;
  loadertest::RecordingSink sink;
  SQLPhotoLibraryReader reader(sink, SQLPhotoLibraryReader::Limits{}, own);
  fw::FolderItem library(folder + "/Photos.sqlite");
  reader.Read(&library, nullptr);

  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(own.totalImages, 3);
  EXPECT_EQ(own.totalAlbums, 1);
  EXPECT_EQ(own.aImageName(2), "IMG_1002");
  ASSERT_NE(own.dImageUUID, nullptr);
  EXPECT_EQ(own.dImageUUID->size(), 3u);

  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::aImageName.Count(), 0);
  EXPECT_EQ(Module1::dImageUUID, nullptr);
  fixtures::RemoveTree(folder);
}

}  // namespace

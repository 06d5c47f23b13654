// The Photo Database of each iPod generation read into the photo and album
// tables: every column checked against what the fixture wrote.
#include <gtest/gtest.h>

#include "LoaderTestSupport.h"

namespace {

using fixtures::IpodLibrary;
using fixtures::Role;
using loadertest::LoaderTest;

// One device generation to run the table test on. The function is called inside the test, so the
// fixture data is built only when the case runs.
struct GenerationCase {
  const char* label;
  fixtures::Generation (*generation)();
};

// GoogleTest finds this by argument type and prints the label in place of the struct's raw bytes.
void PrintTo(const GenerationCase& g, std::ostream* os) { *os << g.label; }

class GenerationTable : public LoaderTest, public ::testing::WithParamInterface<GenerationCase> {};

// Turns a path as the device wrote it into the form expected for thumbnails: ":Thumbs:x" becomes
// "/Thumbs/x".
std::string Converted(std::string s) {
  for (char& c : s)
    if (c == ':') c = '/';
  return s;
}

// Compares one photo's row in a variant table with the record the fixture wrote. A null record
// means the photo has no such version, and then all seven columns must be 0. Note the column
// order: vertical padding comes before horizontal, and height before width.
void ExpectRow(const fw::Array2D<int32_t>& rows, int a, const fixtures::VariantRecord* v, const char* what) {
  SCOPED_TRACE(std::string(what) + " of photo " + std::to_string(a));
  if (!v) {
    for (int c = 0; c <= 6; ++c) EXPECT_EQ(rows(a, c), 0) << "column " << c;
    return;
  }
  EXPECT_EQ(rows(a, 0), v->formatId);
  EXPECT_EQ(rows(a, 1), v->offset);
  EXPECT_EQ(rows(a, 2), v->byteSize);
  EXPECT_EQ(rows(a, 3), v->vPad);
  EXPECT_EQ(rows(a, 4), v->hPad);
  EXPECT_EQ(rows(a, 5), v->height);
  EXPECT_EQ(rows(a, 6), v->width);
}

TEST_P(GenerationTable, EveryColumnOfEveryPhotoAndAlbum) {
  IpodLibrary lib(GetParam().generation(), 7, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  // The numbers are photo positions in the library, out of order on purpose: the album must keep
  // its own order rather than the library's.
  lib.AddAlbum("Holiday", {5, 1, 3});
  // An album written without a name is expected to come out as "Generic".
  lib.AddAlbum(std::nullopt, {1, 6});
  Present(lib);

  Load();

  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(Module1::CancelList);
  // These stop the test on a wrong size, since the checks below index the tables and an index past
  // the bound throws.
  ASSERT_EQ(Module1::totalImages, 7);
  ASSERT_EQ(Module1::aImageInfo.UBound(1), 6);
  const fixtures::StoredFormat* thumb = lib.FormatOfRole(Role::Thumbnail);
  const fixtures::StoredFormat* screen = lib.FormatOfRole(Role::Screen);
  const fixtures::StoredFormat* tv = lib.FormatOfRole(Role::TV);
  for (int a = 0; a < 7; ++a) {
    const fixtures::PhotoRecord& p = lib.db.photos[a];
    EXPECT_EQ(Module1::aImageInfo(a, 0), static_cast<uint32_t>(p.id));
    EXPECT_EQ(Module1::aImageInfo(a, 1), static_cast<uint32_t>(p.rating));
    EXPECT_EQ(Module1::aImageInfo(a, 2), p.originalDate);
    EXPECT_EQ(Module1::aImageInfo(a, 3), p.digitizedDate);
    EXPECT_EQ(Module1::aImageInfo(a, 4), static_cast<uint32_t>(p.sourceSize));
    EXPECT_EQ(Module1::aImageInfo(a, 5), p.variants.size());
    char name[8];
    // These photos carry no title, so the name falls back to the id padded with zeros to five
    // digits, for example 100 becomes "00100".
    std::snprintf(name, sizeof name, "%05d", p.id);
    EXPECT_EQ(Module1::aImageName(a), name);

    // A generation may lack a role. The null then passes through to ExpectRow, which demands a
    // zero row, and the path must be empty.
    const fixtures::VariantRecord* t = thumb ? lib.Variant(a, thumb->formatId) : nullptr;
    const fixtures::VariantRecord* s = screen ? lib.Variant(a, screen->formatId) : nullptr;
    const fixtures::VariantRecord* v = tv ? lib.Variant(a, tv->formatId) : nullptr;
    ExpectRow(Module1::aThumbInfo, a, t, "thumbnail");
    ExpectRow(Module1::aFullScrInfo, a, s, "screen");
    ExpectRow(Module1::aVideoInfo, a, v, "TV");
    ExpectRow(Module1::aFullResInfo, a, nullptr, "full resolution");
    // Thumbnail paths are stored with "/", the others as the device wrote them.
    EXPECT_EQ(Module1::aThumbFile(a), t ? Converted(t->path) : "");
    EXPECT_EQ(Module1::aFullScrFile(a), s ? s->path : "");
    EXPECT_EQ(Module1::aVideoFile(a), v ? v->path : "");
    EXPECT_EQ(Module1::aFullResFile(a), "");
  }
  if (thumb) {
    EXPECT_EQ(Module1::aThumbFile(0), "/Thumbs/F" + std::to_string(thumb->formatId) + "_1.ithmb");
  }

  ASSERT_EQ(Module1::totalAlbums, 3);
  EXPECT_EQ(Module1::aAlbumNames(0), "Photo Library");
  EXPECT_EQ(Module1::aAlbumNames(1), "Holiday");
  EXPECT_EQ(Module1::aAlbumNames(2), "Generic");
  ASSERT_EQ(Module1::aAlbumInfo(0), 7);
  for (int p = 0; p < 7; ++p) EXPECT_EQ(Module1::aAlbumImages(0, p), p);
  ASSERT_EQ(Module1::aAlbumInfo(1), 3);
  EXPECT_EQ(Module1::aAlbumImages(1, 0), 5);
  EXPECT_EQ(Module1::aAlbumImages(1, 1), 1);
  EXPECT_EQ(Module1::aAlbumImages(1, 2), 3);
  ASSERT_EQ(Module1::aAlbumInfo(2), 2);
  EXPECT_EQ(Module1::aAlbumImages(2, 0), 1);
  EXPECT_EQ(Module1::aAlbumImages(2, 1), 6);
  // Loading leaves nothing checked, neither the albums nor their photos.
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(Module1::aAlbumSelected(a), 0);
    EXPECT_FALSE(Module1::isSelected(a, 0));
  }

  // Load stops after the albums, so the sheet still shows part 2 of 3, with the bar full at the
  // third album.
  const loadertest::RecordingSink& sheet = loader.sink;
  EXPECT_EQ(sheet.stage, "Reading Albums...   3 of 3");
  EXPECT_EQ(sheet.part, "Part 2 of 3");
  EXPECT_EQ(sheet.maximum, 3);
  EXPECT_EQ(sheet.value, 3);
}

// The label also becomes the test's name suffix, so it must be unique and hold only characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Generations, GenerationTable,
                         ::testing::Values(GenerationCase{"photo", &fixtures::IpodPhoto},
                                           GenerationCase{"video", &fixtures::IpodVideo},
                                           GenerationCase{"nano", &fixtures::IpodNano},
                                           GenerationCase{"classic", &fixtures::IpodClassic}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoaderTest, FullResolutionRecordsNameThePhotos) {
  IpodLibrary lib(fixtures::IpodClassic(), 3, {.fullResolution = true, .writeAllSlots = false});
  lib.AddLibraryAlbum();
  Present(lib);
  // The name comes from the original's file whatever the setting.
  Module1::overrideiPhotoNames = true;

  Load();

  ASSERT_EQ(Module1::totalImages, 3);
  for (int a = 0; a < 3; ++a) {
    const fixtures::VariantRecord& f = *lib.db.photos[a].fullResolution;
    EXPECT_EQ(Module1::aFullResFile(a), f.path);
    EXPECT_EQ(Module1::aFullResInfo(a, 0), 1);
    EXPECT_EQ(Module1::aFullResInfo(a, 2), f.byteSize);
    // Column 5 is the height and column 6 the width, so this is a 160 x 120 original.
    EXPECT_EQ(Module1::aFullResInfo(a, 5), 120);
    EXPECT_EQ(Module1::aFullResInfo(a, 6), 160);
    EXPECT_EQ(Module1::aImageInfo(a, 5), 4u);
  }
  // The path keeps the device's colons, while the photo's name is only its last part without the
  // extension: "IMG_0001.JPG" gives "IMG_0001".
  EXPECT_EQ(Module1::aFullResFile(0), ":Full Resolution:2007:01:01:IMG_0001.JPG");
  EXPECT_EQ(Module1::aImageName(0), "IMG_0001");
  EXPECT_EQ(Module1::aImageName(2), "IMG_0003");
  // The original's file is where its path says, below Photos.
  EXPECT_TRUE(fw::FolderItem(folder + "/Photos/Full Resolution/2007/01/03/IMG_0003.JPG").Exists());
}

TEST_F(LoaderTest, TitlesNameThePhotosUnlessTheSettingKeepsNumbers) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.titles = true, .writeAllSlots = false});
  // Neither ".JPG" in the middle nor ".jpeg" at the end is removed, so this title must come
  // through unchanged.
  lib.db.photos[1].title = "beach.JPG.jpeg";
  Present(lib);

  Load();
  EXPECT_EQ(Module1::aImageName(0), "Photo 1");
  EXPECT_EQ(Module1::aImageName(1), "beach.JPG.jpeg");

  // The setting takes effect when the records are read, so the same file is read again. The second
  // read replaces the names of the first with the padded ids.
  Module1::overrideiPhotoNames = true;
  loader.MakeSplitters();
  loader.ReadPhotoDatabase(*DatabaseFile());
  EXPECT_EQ(Module1::aImageName(0), "00100");
  EXPECT_EQ(Module1::aImageName(1), "00103");
}

// Only a final ".jpg" is cut, in upper, lower or mixed case. An empty title, or one that is
// nothing but the extension, gives an empty name and does not fall back to the id.
TEST_F(LoaderTest, TitleEdgeCases) {
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {{"a.JPG", "a"}, {"b.Jpg", "b"}, {".jpg", ""}, {"", ""}, {"Ünïcode ✓.jpg", "Ünïcode ✓"}, {"x.jpeg", "x.jpeg"}};
  IpodLibrary lib(fixtures::IpodNano(), 6, {.writeAllSlots = false});
  for (int i = 0; i < 6; ++i) lib.db.photos[i].title = cases[i].title;
  Present(lib);

  Load();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Module1::aImageName(i), cases[i].name) << cases[i].title;
}

// Five digits is a minimum, not a width: 7 is padded to "00007", while 123456 and the ten digits
// of 4294967295 are kept whole.
TEST_F(LoaderTest, ImageIdsAreWrittenWithAtLeastFiveDigits) {
  IpodLibrary lib(fixtures::IpodNano(), 3, {.writeAllSlots = false});
  lib.db.photos[0].id = 7;
  lib.db.photos[1].id = 123456;
  lib.db.photos[2].id = -1;  // read back unsigned
  Present(lib);

  Load();
  EXPECT_EQ(Module1::aImageName(0), "00007");
  EXPECT_EQ(Module1::aImageName(1), "123456");
  EXPECT_EQ(Module1::aImageName(2), "4294967295");
  EXPECT_EQ(Module1::aImageInfo(2, 0), 4294967295u);
}

TEST_F(LoaderTest, ProgressTextMovesEveryHundredRecords) {
  IpodLibrary lib(fixtures::IpodNano(), 250, {.writeAllSlots = false});
  Present(lib);
  std::vector<std::string> texts;
  // Runs at each yield and keeps a text only when it differs from the one before, so the test
  // fixes which texts appear and not how often the reader yields.
  loader.onYield = [&] {
    std::string t = loader.sink.stage;
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  };

  loader.MakeSplitters();
  // Only the image stage runs here; the album stage would overwrite the part and bar values
  // checked below.
  ASSERT_TRUE(loader.ReadImageRecords(*DatabaseFile()));

  EXPECT_EQ(texts, (std::vector<std::string>{"Reading Images...   1 of 250", "Reading Images...   101 of 250",
                                             "Reading Images...   201 of 250"}));
  const loadertest::RecordingSink& sheet = loader.sink;
  EXPECT_EQ(sheet.part, "Part 1 of 3");
  EXPECT_EQ(sheet.maximum, 250);
  EXPECT_EQ(sheet.value, 250);
}

TEST_F(LoaderTest, PhotosInSeveralAlbumsAndAlbumsWithoutItems) {
  IpodLibrary lib(fixtures::IpodVideo(), 4, {.writeAllSlots = false});
  lib.AddAlbum("Everything", {0, 1, 2, 3}, 1);
  // A photo listed twice keeps both positions, in the order given, and counts twice: the album has
  // 3 items for 2 photos.
  lib.AddAlbum("Twice", {2, 2, 0});
  lib.AddAlbum("Empty", {});
  lib.AddAlbum("Also 2", {2});
  Present(lib);

  Load();
  ASSERT_EQ(Module1::totalAlbums, 4);
  EXPECT_EQ(Module1::aAlbumInfo(1), 3);
  EXPECT_EQ(Module1::aAlbumImages(1, 0), 2);
  EXPECT_EQ(Module1::aAlbumImages(1, 1), 2);
  EXPECT_EQ(Module1::aAlbumImages(1, 2), 0);
  EXPECT_EQ(Module1::aAlbumNames(2), "Empty");
  // An album without items still takes its row, so the one after it stays at index 3.
  EXPECT_EQ(Module1::aAlbumInfo(2), 0);
  EXPECT_EQ(Module1::aAlbumInfo(3), 1);
  EXPECT_EQ(Module1::aAlbumImages(3, 0), 2);
}

// An album that lists more items than the library has photos (the same
// photos again and again, or a million items) keeps what its row can hold,
// one position per photo, and counts that; the albums after it are read.
TEST_F(LoaderTest, AnAlbumListingMorePhotosThanTheLibraryKeepsWhatFits) {
  IpodLibrary lib(fixtures::IpodNano(), 4, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  std::vector<int> repeats, million;
  // With 4 photos a row holds 4 positions. The first four items here are 0, 1, 2, 3 and in the
  // next list 0, 3, 2, 1, so the checks can tell that the first items are kept and the later ones
  // dropped.
  for (int i = 0; i < 10; ++i) repeats.push_back(i % 4);
  for (int i = 0; i < 1000000; ++i) million.push_back((i * 3) % 4);
  lib.AddAlbum("Repeats", repeats);
  lib.AddAlbum("A million", million);
  // Found only if the reader steps over the whole album before it, including the items it did not
  // keep.
  lib.AddAlbum("After", {3});
  Present(lib);

  Load();
  EXPECT_EQ(Module1::totalImages, 4);
  ASSERT_EQ(Module1::totalAlbums, 4);
  EXPECT_EQ(Module1::aAlbumInfo(0), 4);
  EXPECT_EQ(Module1::aAlbumInfo(1), 4);
  EXPECT_EQ(Module1::aAlbumInfo(2), 4);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Module1::aAlbumImages(1, p), p);
    EXPECT_EQ(Module1::aAlbumImages(2, p), (p * 3) % 4);
  }
  EXPECT_EQ(Module1::aAlbumNames(3), "After");
  EXPECT_EQ(Module1::aAlbumInfo(3), 1);
  EXPECT_EQ(Module1::aAlbumImages(3, 0), 3);
}

TEST_F(LoaderTest, AlbumNameComesFromTheFirstChildOnly) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  lib.AddAlbum("Named", {0, 1});
  Present(lib);
  // Turn the name child into another type: the album is "Generic", and its
  // items are still found after it.
  std::string bytes = lib.DatabaseBytes();
  // The file has a single album, so the first child tag after its header is the name. The edit
  // changes the type in place and moves no bytes, which keeps the sizes stored in the records
  // true.
  size_t mhba = fixtures::FindTag(bytes, "mhba");
  size_t mhod = bytes.find("mhod", mhba);
  fixtures::PutInt16(bytes, mhod + 12, 3);
  // Overwrites the database that Present wrote; the load must come after this.
  PresentDatabase(bytes);

  Load();
  ASSERT_EQ(Module1::totalAlbums, 1);
  EXPECT_EQ(Module1::aAlbumNames(0), "Generic");
  EXPECT_EQ(Module1::aAlbumInfo(0), 2);
  EXPECT_EQ(Module1::aAlbumImages(0, 1), 1);
}

TEST_F(LoaderTest, LibraryWithoutAlbumListGivesPhotosAndNoAlbums) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  // With another type on the list the reader finds no albums, though their records are in the
  // file. The photos must still load, and the album tables end up with no rows.
  lib.db.albumListType = 3;
  Present(lib);

  Load();
  EXPECT_EQ(Module1::totalImages, 2);
  EXPECT_EQ(Module1::totalAlbums, 0);
  EXPECT_EQ(Module1::aAlbumNames.UBound(), -1);
}

}  // namespace

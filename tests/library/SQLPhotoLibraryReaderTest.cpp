// The reader of a copied iOS photo library, on libraries written as early
// and later systems write them: which rows the two queries take, how a row
// fills the tables, the album order, the thumbnails of the iOS stage checked
// pixel by pixel, and every way a library that cannot be read ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "framework/core/FolderItem.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "library/ThumbnailLoader.h"
#include "tests/fixtures/PhotosSqliteWriter.h"

namespace {

namespace fs = std::filesystem;
using fixtures::AlbumOrderEntry;
using fixtures::PhotosAlbum;
using fixtures::PhotosAsset;
using fixtures::PhotosSqliteWriter;
using fixtures::PhotosSystem;
using fixtures::PlistFormat;
using Reader = SQLPhotoLibraryReader;

// Writes small photo libraries, has SQLPhotoLibraryReader read them and checks the Module1 tables
// that it fills and the messages that reach a recording sink. A test describes its library with
// PhotosSqliteWriter, writes it and, where needed, an album order beside it, and only then calls
// Read. SQLThumbnailsTest goes one step further and runs ThumbnailLoader on the filled tables,
// with a fake device that supplies the thumbnail file. The tables, CancelList and
// MobileDevice::connected are shared by the whole program, so the fixture resets them before and
// after each test, and loops inside a test clear what they reuse.
std::string Id(uint32_t n) { return PhotosSqliteWriter::Uuid(n); }

// A library of n photos (uuid n, file IMG_000n.JPG, slot n) and no album.
PhotosSqliteWriter Library(PhotosSystem system, int n) {
  PhotosSqliteWriter lib(system);
  for (int i = 0; i < n; ++i) {
    PhotosAsset a;
    a.uuid = Id(static_cast<uint32_t>(i));
    // File names count from 1000, so photo 3 is IMG_1003.JPG and its name in the tables is
    // IMG_1003.
    a.file = "IMG_" + std::to_string(1000 + i) + ".JPG";
    a.thumbnailIndex = i;
    // One second apart, so no two photos share a date.
    a.created = 300000000 + i;
    lib.assets.push_back(a);
  }
  return lib;
}

// Photos and albums draw their identifiers from the same numbers. The tests give albums numbers
// from 100 up, or from 1000 up for larger libraries, so that no album shares one with a photo.
// Kind and photo count keep the writer's defaults, which the album query accepts.
PhotosAlbum Album(uint32_t n, const std::string& title) {
  PhotosAlbum a;
  a.uuid = Id(n);
  a.title = title;
  return a;
}

std::string SystemName(PhotosSystem s) { return s == PhotosSystem::Early ? "Early" : "Later"; }

// Holds a library folder of its own below a private runtime folder. The library, its album order
// and the fetched thumbnail file have fixed names there, so a test that writes one of them twice
// replaces it.
class SQLReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    MobileDevice::connected = false;
    runtime_ = fixtures::MakeTempFolder("kp-sql-runtime");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one are different things, so TearDown needs the flag as well
    // as the text. The text is copied because setenv may make the old pointer invalid.
    hadRuntime_ = old != nullptr;
    oldRuntime_ = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Asked for only after XDG_RUNTIME_DIR has been pointed at the test's folder.
    temporary_ = fw::SpecialFolder::Temporary()->NativePath();
    photoData_ = temporary_ + "/PhotoData";
    fs::create_directories(photoData_);
  }
  void TearDown() override {
    MobileDevice::connected = false;
    Module1::ResetToStartValues();
    if (hadRuntime_) ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    fixtures::RemoveTree(runtime_);
  }

  std::string LibraryPath() const { return photoData_ + "/Photos.sqlite"; }
  std::string OrderPath() const { return photoData_ + "/assetsAlbumOrder"; }
  void Write(const PhotosSqliteWriter& lib) { lib.Write(LibraryPath()); }
  void WriteOrder(const std::vector<AlbumOrderEntry>& albums, PlistFormat format = PlistFormat::Xml) {
    fixtures::WriteFile(OrderPath(), fixtures::AlbumOrderPlist(albums, format));
  }

  void Read(Reader::Limits limits = Reader::Limits{}) {
    // The order file is passed whether or not it exists, so a test without an album order takes
    // the same way through the reader.
    fw::FolderItem library(LibraryPath()), order(OrderPath());
    Reader reader(sink, limits);
    reader.Read(&library, &order);
  }

  // The photos of album a in order, by file name.
  std::vector<std::string> AlbumNames(int a) const {
    std::vector<std::string> names;
    // aAlbumInfo gives the number of photos in the album and aAlbumImages the photo's index in the
    // photo table, through which the name is found.
    for (int p = 0; p < Module1::aAlbumInfo(a); ++p) names.push_back(Module1::aImageName(Module1::aAlbumImages(a, p)));
    return names;
  }

  loadertest::RecordingSink sink;
  std::string runtime_, oldRuntime_, temporary_, photoData_;
  bool hadRuntime_ = false;
};

// Adds the parameter by WithParamInterface, so that SQLReaderTest itself stays usable for tests
// without one.
class SQLReaderSystems : public SQLReaderTest, public ::testing::WithParamInterface<PhotosSystem> {};

INSTANTIATE_TEST_SUITE_P(SQLSystems, SQLReaderSystems, ::testing::Values(PhotosSystem::Early, PhotosSystem::Later),
                         [](const auto& info) { return SystemName(info.param); });

// --- The two queries ---------------------------------------------------------------

TEST_P(SQLReaderSystems, PhotoQueryTakesPhotosOfTheAssetEntitySyncedToTheDevice) {
  struct Row {
    const char* file;
    std::optional<int64_t> kind, savedType;
    bool otherEntity;
    bool taken;
  };
  // Each row that is left out differs from the accepted ones in a single column, so a failure
  // points to one condition. NULL equals no value in SQL, so the NULL rows drop out too. The
  // second accepted row comes last to show that the rows between leave no gap in the tables.
  const Row rows[] = {
      {"photo", 0, 256, false, true},
      {"video", 1, 256, false, false},
      {"kind NULL", std::nullopt, 256, false, false},
      {"taken on the device", 0, 3, false, false},
      {"saved type NULL", 0, std::nullopt, false, false},
      {"another entity", 0, 256, true, false},
      {"second photo", 0, 256, false, true},
  };
  PhotosSqliteWriter lib(GetParam());
  for (const Row& r : rows) {
    PhotosAsset a;
    a.uuid = Id(static_cast<uint32_t>(lib.assets.size()));
    a.file = r.file;
    a.kind = r.kind;
    a.savedAssetType = r.savedType;
    // One more than the number this library uses for its photos, whichever system it imitates.
    if (r.otherEntity) a.entity = lib.AssetEntity() + 1;
    lib.assets.push_back(a);
  }
  Write(lib);

  Read();

  EXPECT_EQ(sink.messages, std::vector<std::string>{});
  std::vector<std::string> names;
  for (int i = 0; i < Module1::totalImages; ++i) names.push_back(Module1::aImageName(i));
  EXPECT_EQ(names, (std::vector<std::string>{"photo", "second photo"}));
  EXPECT_FALSE(Module1::CancelList);
}

TEST_P(SQLReaderSystems, AlbumQueryTakesSyncedAlbumsThatHoldPhotos) {
  struct Row {
    const char* title;
    std::optional<int64_t> kind, count;
    bool taken;
  };
  const Row rows[] = {
      {"synced album", 1550, 3, true},     {"kind 15", 15, 1, true},
      {"user album", 2, 5, false},         {"camera roll", 1600, 9, false},
      {"no photos", 1550, 0, false},       {"count NULL", 1550, std::nullopt, false},
      {"kind NULL", std::nullopt, 4, false}, {"last", 15, 12, true},
  };
  PhotosSqliteWriter lib = Library(GetParam(), 2);
  // The counter runs on through the rows, so the album in row i has identifier 100 + i.
  uint32_t n = 100;
  for (const Row& r : rows) {
    PhotosAlbum a = Album(n++, r.title);
    a.kind = r.kind;
    a.cachedPhotosCount = r.count;
    lib.albums.push_back(a);
  }
  Write(lib);

  Read();

  // Three rows are accepted, and album 0, which the reader adds itself for all photos, makes four.
  ASSERT_EQ(Module1::totalAlbums, 4);
  EXPECT_EQ(Module1::aAlbumNames(0), "Photos");
  EXPECT_EQ(Module1::aAlbumNames(1), "synced album");
  EXPECT_EQ(Module1::aAlbumNames(2), "kind 15");
  EXPECT_EQ(Module1::aAlbumNames(3), "last");
  EXPECT_EQ(Module1::aAlbumUUID(1), Id(100));
  // Album 0 has no row in the library and therefore no identifier.
  EXPECT_EQ(Module1::aAlbumUUID(0), "");
  EXPECT_TRUE(sink.messages.empty());
}

// The later system numbers its assets otherwise and names them in Z_PRIMARYKEY;
// without that name nothing is a photo.
TEST_P(SQLReaderSystems, AssetEntityNamedByTheLibraryIsTakenWhenTheFixedOneSelectsNothing) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "not named");
    sink.messages.clear();
    // A read that finds nothing sets this flag, so it is cleared before each round.
    Module1::CancelList = false;
    PhotosSqliteWriter lib = Library(GetParam(), 3);
    lib.namesAssetEntity = named;
    Write(lib);

    Read();

    // An early library uses the number the reader tries first, so it is read with or without the
    // name. A later one is found by the name alone.
    const bool found = named || GetParam() == PhotosSystem::Early;
    EXPECT_EQ(Module1::totalImages, found ? 3 : 0);
    EXPECT_EQ(Module1::CancelList, !found);
    EXPECT_EQ(sink.messages, found ? std::vector<std::string>{} : std::vector<std::string>{Reader::kNoValidPhotos()});
  }
}

// --- One photo's row ------------------------------------------------------------------

TEST_P(SQLReaderSystems, PhotoRowFillsTheTables) {
  PhotosSqliteWriter lib(GetParam());
  // The few columns the reader uses have to be found among many others, so the table must really
  // be that wide.
  ASSERT_GE(lib.AssetColumnCount(), GetParam() == PhotosSystem::Early ? 30u : 70u);
  PhotosAsset a;
  a.uuid = Id(7);
  a.file = "IMG_0007.JPG";
  a.directory = "DCIM/100APPLE";
  a.created = 0;
  a.modified = 86400.75;
  a.thumbnailIndex = 10;
  a.width = 2592;
  a.height = 1936;
  a.additionalAttributes = 41;
  lib.assets.push_back(a);
  Write(lib);

  Read();

  ASSERT_EQ(Module1::totalImages, 1);
  // A stored date of 0 is 2001-01-01, which is 3061152000 seconds after 1904-01-01. The change
  // date of 86400.75 adds one whole day and loses its fraction.
  const uint32_t info[6] = {0, 0, 3061152000u, 3061152000u + 86400u, 0, 2};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Module1::aImageInfo(0, c), info[c]) << c;
  EXPECT_EQ(Module1::aImageName(0), "IMG_0007");
  // Slots are 28828 bytes apart, so index 10 begins at 288280. The picture takes 28800 of them,
  // 120 x 120 pixels at two bytes each.
  const int32_t thumb[7] = {0, 288280, 28800, 0, 0, 120, 120};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Module1::aThumbInfo(0, c), thumb[c]) << c;
  EXPECT_EQ(Module1::aThumbFile(0), "/PhotoData/Thumbnails/120x120.ithmb");
  // The last two columns hold the height first and then the width.
  const int32_t screen[7] = {255, 0, 0, 0, 0, 1936, 2592};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Module1::aFullScrInfo(0, c), screen[c]) << c;
  EXPECT_EQ(Module1::aFullScrFile(0), "/DCIM/100APPLE/IMG_0007.JPG");
  EXPECT_EQ(Module1::aImageAddAttributesID(0), 41);
  ASSERT_TRUE(Module1::dImageUUID);
  EXPECT_EQ(Module1::dImageUUID->count(Id(7)), 1u);
  // Nothing else of the photo table is the reader's.
  EXPECT_EQ(Module1::aVideoInfo(0, 2), 0);
  EXPECT_EQ(Module1::aFullResFile(0), "");
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
}

TEST_F(SQLReaderTest, NamesLoseOnlyAFinalJpgAndAreNumberedWhenAsked) {
  struct Case {
    const char* file;
    const char* name;
  };
  // The ending is matched in either letter case and taken off once: "a.jpg.jpg" keeps its first
  // ".jpg", and ".jpg" alone leaves an empty name.
  const Case cases[] = {{"IMG_0007.JPG", "IMG_0007"}, {"IMG_0008.jpg", "IMG_0008"}, {"IMG_0009.jpeg", "IMG_0009.jpeg"},
                        {"IMG_0010.PNG", "IMG_0010.PNG"}, {".jpg", ""}, {"", ""}, {"a.jpg.jpg", "a.jpg"}};
  PhotosSqliteWriter lib(PhotosSystem::Early);
  for (const Case& c : cases) {
    PhotosAsset a;
    a.uuid = Id(static_cast<uint32_t>(lib.assets.size()));
    a.file = c.file;
    a.directory = "DCIM:101APPLE";
    lib.assets.push_back(a);
  }
  Write(lib);
  for (const bool numbered : {false, true}) {
    // The same library is read twice, and only this switch differs between the rounds.
    Module1::overrideiPhotoNames = numbered;
    Read();
    ASSERT_EQ(Module1::totalImages, 7);
    for (int i = 0; i < 7; ++i) {
      char digits[8];
      // Numbers start at 0 and have five digits: the fourth photo is "00003".
      std::snprintf(digits, sizeof digits, "%05d", i);
      EXPECT_EQ(Module1::aImageName(i), numbered ? digits : cases[i].name) << cases[i].file;
      // The screen path keeps the file's own name, with the device's ":" as "/".
      EXPECT_EQ(Module1::aFullScrFile(i), std::string("/DCIM/101APPLE/") + cases[i].file);
    }
  }
}

TEST_F(SQLReaderTest, DatesBecomeWholeSecondsSince1904HeldInThirtyTwoBits) {
  struct Case {
    double stored;
    bool integer;
    uint32_t date;
  };
  // Each result is the stored value plus 3061152000, held between 0 and 4294967295. 1233815295
  // gives exactly the upper bound; larger sums stay there and do not wrap round to a date near
  // 1904.
  const Case cases[] = {
      {0, false, 3061152000u},
      {0, true, 3061152000u},
      {315532800, true, 3376684800u},       // 2011-01-01, stored as an integer
      {315532800.9, false, 3376684800u},    // the fraction dropped
      {-3061152000.0, false, 0u},           // 1904-01-01
      {-3161152000.0, false, 0u},           // before 1904
      {1233815295.0, false, 4294967295u},   // the last second that fits
      {2233815295.0, false, 4294967295u},   // past it
  };
  PhotosSqliteWriter lib(PhotosSystem::Later);
  for (const Case& c : cases) {
    PhotosAsset a;
    a.uuid = Id(static_cast<uint32_t>(lib.assets.size()));
    // Both dates get the same value, so each case checks the two columns alike.
    a.created = a.modified = c.stored;
    a.integerDates = c.integer;
    lib.assets.push_back(a);
  }
  Write(lib);
  Read();
  ASSERT_EQ(Module1::totalImages, static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Module1::aImageInfo(i, 2), cases[i].date) << cases[i].stored;
    EXPECT_EQ(Module1::aImageInfo(i, 3), cases[i].date) << cases[i].stored;
  }
}

// Offsets are worked in 64 bits: no index wraps round to another photo's
// slot, up to the photo limit and beyond.
TEST_F(SQLReaderTest, ThumbnailSlotsAreFiledAtTheirSixtyFourBitOffsets) {
  struct Case {
    std::optional<int64_t> index;
    int64_t offset;
    int32_t size;
  };
  constexpr int64_t kMaxIndex = 0x7FFFFFFF;
  // Slot 148985 begins at 4294939580, below 4 GiB, and slot 148986 at 4294968408, which is 1112
  // past it. Held in 32 bits the latter would come out as 1112, near the start of the file. An
  // index that is negative, NULL or above 0x7FFFFFFF is filed with size 0, the sign of a photo
  // without a slot.
  const Case cases[] = {
      {0, 0, 28800},
      {1, 28828, 28800},
      {10, 288280, 28800},
      {100000, 2882800000, 28800},                // past 2^31
      {148985, int64_t{148985} * 28828, 28800},   // the last slot below 4 GiB
      {148986, int64_t{148986} * 28828, 28800},   // the first past it
      {999999, int64_t{999999} * 28828, 28800},   // the photo limit's last
      {kMaxIndex, kMaxIndex * 28828, 28800},
      {kMaxIndex + 1, 0, 0},                      // no 32-bit index: no slot
      {int64_t{1} << 40, 0, 0},
      {-1, 0, 0},
      {std::nullopt, 0, 0},
  };
  PhotosSqliteWriter lib(PhotosSystem::Early);
  for (const Case& c : cases) {
    PhotosAsset a;
    a.uuid = Id(static_cast<uint32_t>(lib.assets.size()));
    a.thumbnailIndex = c.index;
    lib.assets.push_back(a);
  }
  Write(lib);
  Read();
  ASSERT_EQ(Module1::totalImages, static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].index ? std::to_string(*cases[i].index) : "NULL");
    // The table holds the low half as a signed number: 2882800000 is stored as -1412167296. It has
    // to pass through uint32_t first, or its sign would spread into the upper half and spoil the
    // sum.
    const int64_t offset =
        int64_t{static_cast<uint32_t>(Module1::aThumbInfo(i, 1))} + (int64_t{Module1::aThumbOffsetHigh(i)} << 32);
    EXPECT_EQ(offset, cases[i].offset);
    EXPECT_EQ(Module1::aThumbInfo(i, 2), cases[i].size);
  }
}

// --- Identifiers -----------------------------------------------------------------------

TEST_F(SQLReaderTest, IdentifiersOfBytesAndOfTextMeetInOneForm) {
  struct Case {
    std::string value;
    bool text;
    std::string id;
  };
  const std::string bytes("\x01\x23\x45\x67\x89\xab\xcd\xef\x10\x32\x54\x76\x98\xba\xdc\xfe", 16);
  // The flag says whether the value was stored as text. Raw bytes are written out as hexadecimal
  // digits, but a value that already has the dashed form is kept even when it is marked as bytes.
  const Case cases[] = {
      {bytes, false, "01234567-89AB-CDEF-1032-547698BADCFE"},
      {"01234567-89ab-cdef-1032-547698badcfe", true, "01234567-89AB-CDEF-1032-547698BADCFE"},
      {"0123456789abcdef1032547698badcfe", true, "01234567-89AB-CDEF-1032-547698BADCFE"},
      // Text is never hexed (that would give 72 digits no list key has).
      {"01234567-89AB-CDEF-1032-547698BADCFE", true, "01234567-89AB-CDEF-1032-547698BADCFE"},
      {"01234567-89AB-CDEF-1032-547698BADCFE", false, "01234567-89AB-CDEF-1032-547698BADCFE"},
      {"abc", false, "616263----616263"},
      {"", false, "----"},
  };
  for (const Case& c : cases) EXPECT_EQ(Reader::AssetIdentifier(c.value, c.text), c.id) << c.value;

  // The groups are cut by position: 8, 4, 4 and 4 digits from the left and the last 12 from the
  // right. Short input leaves groups empty and can repeat digits: ten digits give "01234567",
  // "89", two empty groups and then the whole ten again.
  const char* grouped[][2] = {{"", "----"},
                              {"0123456789ABCDEF0123456789ABCDEF", "01234567-89AB-CDEF-0123-456789ABCDEF"},
                              {"0123456789", "01234567-89---0123456789"}};
  for (const auto& g : grouped) EXPECT_EQ(Reader::SeperateUUIDFields(g[0]), g[1]) << g[0];
}

TEST_F(SQLReaderTest, VariantListsConvertElementByElement) {
  const std::vector<PlistValue> values = {int32_t{7},          int64_t{5000000000}, 2.9,  -2.9, std::string("12ab"),
                                          std::string("x"),    true,                std::monostate{}};
  Reader reader(sink);
  // The count starts afresh here, so the 8 below means one yield for each element converted.
  sink.yields = 0;
  // 5000000000 is held at the largest 32-bit number, fractions are cut towards zero on both sides,
  // and text counts as far as its leading digits go: "12ab" is 12 and "x" is 0.
  EXPECT_EQ(reader.varArrayToIntArray(values),
            (std::vector<int32_t>{7, 2147483647, 2, -2, 12, 0, 1, 0}));
  EXPECT_EQ(sink.yields, 8);
  const std::vector<std::string> texts = reader.varArrayToStringArray(values);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "7");
  EXPECT_EQ(texts[1], "5000000000");
  EXPECT_EQ(texts[4], "12ab");
  EXPECT_EQ(texts[6], "True");
  EXPECT_EQ(texts[7], "");
}

// --- The album order ----------------------------------------------------------------------

class SQLAlbumOrderFormats : public SQLReaderTest, public ::testing::WithParamInterface<PlistFormat> {};

INSTANTIATE_TEST_SUITE_P(SQLFormats, SQLAlbumOrderFormats, ::testing::Values(PlistFormat::Xml, PlistFormat::Binary),
                         [](const auto& info) { return info.param == PlistFormat::Xml ? "Xml" : "Binary"; });

// Positions only order the assets; unknown assets close up; either letter case matches.
TEST_P(SQLAlbumOrderFormats, AlbumsTakeTheirAssetsInPositionOrder) {
  for (const PhotosSystem system : {PhotosSystem::Early, PhotosSystem::Later}) {
    SCOPED_TRACE(SystemName(system));
    PhotosSqliteWriter lib = Library(system, 5);  // IMG_1000 .. IMG_1004
    for (uint32_t n : {100, 101, 102, 103}) lib.albums.push_back(Album(n, "Album " + std::to_string(n)));
    Write(lib);
    // Album 100 has photos 0, 1 and 2 at positions 7, 2 and 5, which gives the order 1, 2, 0. In
    // album 101 the positions 0 and 1 belong to unknown photos. They leave no gap, and photo 4 at
    // 30 comes before photo 3 at 40.
    WriteOrder({{Id(100), {{Id(0), 7}, {Id(1), 2}, {Id(2), 5}}},
                {Id(101), {{Id(3), 40}, {Id(999), 1}, {Id(4), 30}, {Id(998), 0}}},
                // Small letters for the album and its assets.
                {PhotosSqliteWriter::LowerUuid(102), {{PhotosSqliteWriter::LowerUuid(2), 9}, {Id(0), 3}}},
                // Album 103 has no entry; an entry for no album is passed over.
                {Id(555), {{Id(1), 0}}}},
               GetParam());

    Read();

    EXPECT_TRUE(sink.messages.empty());
    // Album 0 and the four of the library; the entry for 555 adds none.
    ASSERT_EQ(Module1::totalAlbums, 5);
    EXPECT_EQ(AlbumNames(0), (std::vector<std::string>{"IMG_1000", "IMG_1001", "IMG_1002", "IMG_1003", "IMG_1004"}));
    EXPECT_EQ(AlbumNames(1), (std::vector<std::string>{"IMG_1001", "IMG_1002", "IMG_1000"}));
    EXPECT_EQ(AlbumNames(2), (std::vector<std::string>{"IMG_1004", "IMG_1003"}));
    EXPECT_EQ(AlbumNames(3), (std::vector<std::string>{"IMG_1000", "IMG_1002"}));
    EXPECT_EQ(Module1::aAlbumInfo(4), 0);
    EXPECT_FALSE(Module1::CancelList);
  }
}

// An XML and a binary list of the same order give the same tables.
TEST_F(SQLReaderTest, XmlAndBinaryListsGiveTheSameTables) {
  PhotosSqliteWriter lib = Library(PhotosSystem::Later, 6);
  for (uint32_t n : {100, 101}) lib.albums.push_back(Album(n, "A"));
  Write(lib);
  const std::vector<AlbumOrderEntry> order = {{Id(100), {{Id(5), 3}, {Id(0), 1}, {Id(3), 2}}},
                                              {Id(101), {{Id(2), 10}, {Id(4), 20}}}};
  std::vector<std::vector<int32_t>> tables[2];
  for (const PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
    WriteOrder(order, format);
    Read();
    // One list of tables for each format, filled in separate rounds so that they can be compared
    // as a whole.
    auto& t = tables[format == PlistFormat::Xml ? 0 : 1];
    for (int a = 0; a < Module1::totalAlbums; ++a) {
      std::vector<int32_t> photos;
      for (int p = 0; p < Module1::aAlbumInfo(a); ++p) photos.push_back(Module1::aAlbumImages(a, p));
      t.push_back(photos);
    }
  }
  EXPECT_EQ(tables[0], tables[1]);
  // Two empty results would also be equal, so the size and one album's content are checked as
  // well.
  ASSERT_EQ(tables[0].size(), 3u);
  // Positions 1, 2 and 3 belong to photos 0, 3 and 5.
  EXPECT_EQ(tables[0][1], (std::vector<int32_t>{0, 3, 5}));
}

TEST_F(SQLReaderTest, AlbumEntriesThatAreNoDictionary) {
  PhotosSqliteWriter lib = Library(PhotosSystem::Early, 3);
  for (uint32_t n : {100, 101, 102}) lib.albums.push_back(Album(n, "A"));
  Write(lib);
  // An array lists its assets in order; any other value is no list of assets.
  fixtures::WriteFile(OrderPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                   "<key>" + Id(100) + "</key><array><string>" + Id(2) + "</string><string>" + Id(0) +
                                   "</string></array>"
                                   "<key>" + Id(101) + "</key><string>" + Id(1) + "</string>"
                                   "<key>" + Id(102) + "</key><dict><key>" + Id(1) + "</key><string>4</string>"
                                   "<key>" + Id(2) + "</key><real>1.5</real></dict>"
                                   "</dict></plist>");
  Read();
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(AlbumNames(1), (std::vector<std::string>{"IMG_1002", "IMG_1000"}));
  EXPECT_EQ(Module1::aAlbumInfo(2), 0);
  // The positions are a text "4" and a real 1.5. Both count as numbers, and the real one is the
  // smaller, so photo 2 comes before photo 1.
  EXPECT_EQ(AlbumNames(3), (std::vector<std::string>{"IMG_1002", "IMG_1001"}));
}

TEST_F(SQLReaderTest, WithoutUsableListAlbumsAreEmptyAndAlbumZeroHoldsEveryPhoto) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> write;
    // Whether the user gets a message. A list that is missing, or readable but without entries for
    // albums, is passed over silently; only one that cannot be read is reported.
    bool told;
  };
  const Case cases[] = {
      {"no list", [](const std::string&) {}, false},
      {"not a property list", [](const std::string& p) { fixtures::WriteFile(p, "not a plist at all"); }, true},
      {"a damaged binary list", [](const std::string& p) { fixtures::WriteFile(p, "bplist00 cut short"); }, true},
      {"a list that is an array", [](const std::string& p) {
         fixtures::WriteFile(p, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list of the round before would otherwise still be there for a case that writes none.
    fs::remove(OrderPath());
    sink.messages.clear();
    PhotosSqliteWriter lib = Library(PhotosSystem::Early, 3);
    lib.albums.push_back(Album(100, "A"));
    Write(lib);
    c.write(OrderPath());

    Read();

    ASSERT_EQ(Module1::totalAlbums, 2);
    EXPECT_EQ(Module1::aAlbumInfo(0), 3);
    EXPECT_EQ(Module1::aAlbumInfo(1), 0);
    // The photos are shown all the same.
    EXPECT_FALSE(Module1::CancelList);
    if (c.told) {
      ASSERT_EQ(sink.messages.size(), 1u);
      const std::string& m = sink.messages[0];
      // One heading, then what failed, naming the file; no tool to install.
      EXPECT_EQ(m.rfind("Error reading XML Album List: \"assetsAlbumOrder\" ", 0), 0u) << m;
      // The search begins after the first character, so it finds only a second heading.
      EXPECT_EQ(m.find("Error reading", 1), std::string::npos) << m;
      EXPECT_EQ(m.find("plutil"), std::string::npos) << m;
    } else {
      EXPECT_TRUE(sink.messages.empty());
    }
  }
}

TEST_F(SQLReaderTest, NoAlbumRowStillGivesAlbumZeroWithEveryPhoto) {
  Write(Library(PhotosSystem::Later, 4));
  Read();
  ASSERT_EQ(Module1::totalAlbums, 1);
  EXPECT_EQ(Module1::aAlbumNames(0), "Photos");
  EXPECT_EQ(AlbumNames(0), (std::vector<std::string>{"IMG_1000", "IMG_1001", "IMG_1002", "IMG_1003"}));
  // UBound is the highest index, so 0 means a single entry, the one for album 0.
  EXPECT_EQ(Module1::aAlbumSelected.UBound(), 0);
  EXPECT_TRUE(sink.messages.empty());
}

// --- The sheet ------------------------------------------------------------------------

TEST_F(SQLReaderTest, SheetTellsEveryHundredthPhotoAndEveryAlbum) {
  PhotosSqliteWriter lib = Library(PhotosSystem::Early, 250);
  for (uint32_t n : {1000, 1001, 1002}) lib.albums.push_back(Album(n, "A"));
  Write(lib);
  std::vector<std::string> stages;
  int imageBar = 0;
  // Called each time the reader yields. A stage is kept only when its text changes, so the list
  // shows the sequence of texts and not the number of yields. The bar's value is noted while part
  // 1 runs, since part 2 uses the same bar again.
  sink.onYield = [&] {
    if (stages.empty() || stages.back() != sink.stage) stages.push_back(sink.stage);
    if (sink.part == "Part 1 of 3") imageBar = sink.value;
  };

  Read();

  // Texts appear at photos 1, 101 and 201. The albums number four because album 0 is counted, and
  // since it needs no reading the text begins with the second.
  const std::vector<std::string> want = {"Reading Images...   1 of 250", "Reading Images...   101 of 250",
                                         "Reading Images...   201 of 250", "Reading Albums...",
                                         "Reading Albums...   2 of 4",     "Reading Albums...   3 of 4",
                                         "Reading Albums...   4 of 4"};
  std::vector<std::string> seen;
  for (const auto& s : stages)
    if (s.rfind("Reading", 0) == 0) seen.push_back(s);
  EXPECT_EQ(seen, want);
  // The bar reaches the last photo even though the last text stops at 201.
  EXPECT_EQ(imageBar, 250);
  EXPECT_EQ(sink.value, 4);
  EXPECT_EQ(sink.maximum, 4);
  EXPECT_EQ(sink.part, "Part 2 of 3");
}

// --- Libraries that cannot be read -------------------------------------------------------

// Each starts from the tables of an earlier load; the load is cancelled so
// that the loader empties them.
TEST_F(SQLReaderTest, LibraryThatCannotBeReadIsToldAndCancelsTheLoad) {
  // Large enough that half of its file is no longer a usable database. The truncated case captures
  // it by reference, so it has to outlive the table of cases.
  PhotosSqliteWriter good = Library(PhotosSystem::Early, 40);
  good.albums.push_back(Album(100, "A"));
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string message;
  };
  // The messages separate three stages: the file is not there, it does not open as a sound
  // database, or it opens but lacks a table or columns the photo query needs. A sound library
  // without photos has a message of its own.
  const Case cases[] = {
      {"missing", [](const std::string&) {}, Reader::kNoLibrary()},
      {"not a database",
       [](const std::string& p) { fixtures::WriteFile(p, std::string(4096, 'x')); }, Reader::kCannotOpen()},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, Reader::kCannotOpen()},
      {"truncated",
       [&](const std::string& p) {
         good.Write(p);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       Reader::kCannotOpen()},
      {"another program's database",
       [](const std::string& p) { fixtures::WriteSqliteScript(p, "CREATE TABLE songs (title TEXT);"); },
       Reader::kErrorReading()},
      {"assets without the query's columns",
       [](const std::string& p) {
         fixtures::WriteSqliteScript(p, "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZKIND INTEGER);"
                                        "INSERT INTO ZGENERICASSET VALUES (1, 0);");
       },
       Reader::kErrorReading()},
      // A view would run whatever it says (here, for ever): views are not read.
      {"assets as an endless view",
       [](const std::string& p) {
         fixtures::WriteSqliteScript(
             p, "CREATE VIEW ZGENERICASSET AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                "SELECT x AS Z_PK, 0 AS ZKIND, 12 AS Z_ENT, 256 AS ZSAVEDASSETTYPE FROM n;");
       },
       Reader::kErrorReading()},
      {"no photos", [](const std::string& p) { PhotosSqliteWriter(PhotosSystem::Later).Write(p); },
       Reader::kNoValidPhotos()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One case leaves a folder at this path, so a plain remove would not do for one that has
    // content.
    fs::remove_all(LibraryPath());
    // Stands in for what an earlier load left: highest index 2, so three photos. The name planted
    // in photo 0 must still be there afterwards, which shows that a failed read does not touch the
    // old tables.
    Module1::DimensionImageArrays(2);
    Module1::totalImages = 3;
    Module1::aImageName(0) = "from the last device";
    Module1::CancelList = false;
    sink.messages.clear();
    c.make(LibraryPath());

    Read();

    EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(Module1::CancelList);
    EXPECT_EQ(Module1::aImageName(0), "from the last device");
  }
}

// The photo table is read; the albums are not there to be read.
TEST_F(SQLReaderTest, AlbumTableMissingKeepsThePhotosAndCancels) {
  fixtures::WriteSqliteScript(
      LibraryPath(),
      "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZKIND INTEGER, ZSAVEDASSETTYPE INTEGER,"
      " ZFILENAME VARCHAR);"
      "INSERT INTO ZGENERICASSET VALUES (1, 12, 0, 256, 'IMG_1.JPG'), (2, 12, 0, 256, 'IMG_2.JPG');");
  Read();
  EXPECT_EQ(sink.messages, std::vector<std::string>{Reader::kErrorReading()});
  EXPECT_TRUE(Module1::CancelList);
  // The photos read before the failure stay in the tables; emptying them is left to whoever acts
  // on CancelList.
  ASSERT_EQ(Module1::totalImages, 2);
  EXPECT_EQ(Module1::aImageName(1), "IMG_2");
  // Columns a library lacks read as nothing.
  EXPECT_EQ(Module1::aFullScrFile(0), "//IMG_1.JPG");
  // A date column that is absent counts as 0, which is 2001-01-01 in seconds since 1904. The
  // missing slot index likewise gives size 0, a photo without a thumbnail.
  EXPECT_EQ(Module1::aImageInfo(0, 2), 3061152000u);
  EXPECT_EQ(Module1::aThumbInfo(0, 2), 0);
}

TEST_F(SQLReaderTest, LibraryBeyondTheLimitsIsToldNotRead) {
  PhotosSqliteWriter lib = Library(PhotosSystem::Early, 200);
  for (uint32_t n : {1000, 1001, 1002}) lib.albums.push_back(Album(n, "A"));
  Write(lib);
  struct Case {
    const char* what;
    // Only the limit named in a case is changed; the others keep their defaults, so a refusal can
    // be traced to that one.
    Reader::Limits limits;
    std::string message;
  };
  const Case cases[] = {
      {"photos", {.photos = 199}, Reader::kLibraryTooLarge()},
      // Four albums of 200 photos would be 800 cells.
      {"album table", {.albumCells = 799}, Reader::kLibraryTooLarge()},
      // The photo query needs some thousands.
      {"instructions", {.instructions = 2000}, Reader::kErrorReading()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.messages.clear();
    Module1::CancelList = false;
    Read(c.limits);
    EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(Module1::CancelList);
  }
  sink.messages.clear();
  Module1::CancelList = false;
  // The exact sizes of this library: 200 photos, and 4 albums by 200 photos make 800 cells. Both
  // limits include their own value.
  Read({.photos = 200, .albumCells = 800});
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(Module1::totalAlbums, 4);
}

// A device's live library is copied with its -wal and -shm: what only the
// -wal holds is read too, though the copy is opened read-only.
TEST_P(SQLReaderSystems, ChangesOnlyInTheWalAreRead) {
  PhotosSqliteWriter lib = Library(GetParam(), 6);
  lib.albums.push_back(Album(100, "Recent"));
  lib.walPending = true;
  Write(lib);
  // Without these two files the changes would already be in the main file, and the test would pass
  // without reading a log at all.
  ASSERT_TRUE(fs::exists(LibraryPath() + "-wal"));
  ASSERT_TRUE(fs::exists(LibraryPath() + "-shm"));
  WriteOrder({{Id(100), {{Id(5), 1}, {Id(0), 2}}}});
  // Kept to compare at the end: opening a database in this mode can move the log into the main
  // file, which would change or empty it.
  const std::string walBefore = fixtures::ReadFile(LibraryPath() + "-wal");
  ASSERT_FALSE(walBefore.empty());

  Read();

  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(Module1::totalImages, 6);
  ASSERT_EQ(Module1::totalAlbums, 2);
  EXPECT_EQ(AlbumNames(1), (std::vector<std::string>{"IMG_1005", "IMG_1000"}));
  // Nothing was written back into the copy.
  EXPECT_EQ(fixtures::ReadFile(LibraryPath() + "-wal"), walBefore);
}

// --- The iOS thumbnail stage ---------------------------------------------------------------

class SQLThumbnailsTest : public SQLReaderTest {
 protected:
  static constexpr const char* kDevicePath = "/PhotoData/Thumbnails/120x120.ithmb";

  // The library of n photos and its thumbnail file, photo i in slot n - 1 - i
  // so that no photo's slot is its photo number by chance.
  void Present(int n, PhotosSystem system = PhotosSystem::Early) {
    PhotosSqliteWriter lib = Library(system, n);
    std::vector<fixtures::Pattern> slots(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // The slots run backwards: with five photos, photo 0 lies in slot 4 at offset 115312. A
      // stage that used the photo's number as its slot would show the wrong colours for all but
      // the middle one.
      lib.assets[static_cast<size_t>(i)].thumbnailIndex = n - 1 - i;
      slots[static_cast<size_t>(n - 1 - i)] =
          fixtures::QuarterPattern(Colour(i, 0), Colour(i, 1), Colour(i, 2), Colour(i, 3));
    }
    Write(lib);
    Read();
    ASSERT_EQ(Module1::totalImages, n);
    ithmb_ = fixtures::Ithmb120(slots);
  }
  // Four seeds for each photo, one for each quarter: photo 2, quarter 1 has seed 9. No two
  // quarters share a seed, so a picture from the wrong slot can be told by its colours.
  static fixtures::Rgb Colour(int photo, int quarter) {
    return fixtures::SeedColour(static_cast<uint32_t>(photo * 4 + quarter));
  }

  // The stage as a load runs it for a device reached through the bridge.
  void RunStage() {
    MobileDevice::connected = true;
    // The path is noted even when the fetch is meant to fail, so tests can count the attempts. A
    // failed fetch writes no local file, and that is how the stage learns of it.
    device.onFetch = [this](const std::string& path, const fw::FolderItem& local) {
      fetched.push_back(path);
      if (fetchWorks) fixtures::WriteFile(local.NativePath(), ithmb_);
    };
    ThumbnailLoader stage(sink, &device);
    stage.SQLCreateThumbPics();
  }

  // Photo i's thumbnail shows its four quarters, squeezed from 120 x 120 to
  // 50 x 41 (the row and columns where quarters meet may mix).
  void ExpectThumbnail(int i) {
    SCOPED_TRACE("photo " + std::to_string(i));
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    const fw::Picture& pic = *Module1::aThumbnails(i);
    ASSERT_EQ(pic.Width(), 50);
    ASSERT_EQ(pic.Height(), 41);
    int mismatches = 0;
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 50; ++x) {
        if (x == 24 || x == 25 || y == 20) continue;
        // Quarters are numbered 0 and 1 on top, 2 and 3 below, from left to right, the order in
        // which the pattern is given its colours.
        const int quarter = (y < 20 ? 0 : 2) + (x < 25 ? 0 : 1);
        // The thumbnail file keeps five bits for each colour, so the expected colour makes the
        // same round trip before it is compared. A difference of 1 is still allowed for the
        // scaling.
        const uint32_t want = loadertest::Widen555(fixtures::To555(Colour(i, quarter)));
        const uint32_t got = pic.RGBSurface().Pixel(x, y) & 0xFFFFFF;
        // The count goes up only for pixels that are off, and just the first three are printed, so
        // one wrong picture does not flood the output with up to 2000 lines.
        if (!loadertest::Near(got, want, 1) && ++mismatches <= 3)
          ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << got << ", expected " << want;
      }
    EXPECT_EQ(mismatches, 0);
  }

  loadertest::FakeDevice device;
  std::vector<std::string> fetched;
  bool fetchWorks = true;
  std::string ithmb_;
};

TEST_F(SQLThumbnailsTest, EveryPhotoShowsItsOwnSlotFromOneFetchedCopy) {
  Present(5);
  std::vector<std::string> stages;
  sink.onYield = [&] {
    // The sink also sees yields from other parts, so only texts of part 3 are recorded.
    if (sink.part == "Part 3 of 3" && (stages.empty() || stages.back() != sink.stage)) stages.push_back(sink.stage);
  };

  RunStage();

  EXPECT_TRUE(sink.messages.empty());
  // The device path as the library names it, fetched once.
  EXPECT_EQ(fetched, std::vector<std::string>{kDevicePath});
  for (int i = 0; i < 5; ++i) ExpectThumbnail(i);
  // With five photos the loading text is set once, for the first; the bar values below show that
  // the stage still went through all five.
  EXPECT_EQ(stages, (std::vector<std::string>{"Fetching Thumbnail File...  This can take a minute...",
                                              "Loading Thumbnails...   1 of 5"}));
  EXPECT_EQ(sink.value, 5);
  EXPECT_EQ(sink.maximum, 5);
  // The copy is gone at the end.
  EXPECT_FALSE(fs::exists(temporary_ + "/120x120.ithmb"));
  EXPECT_FALSE(Module1::CancelList);
}

// A slot past the end of the file costs that photo only, whatever its
// offset (here one beyond 2 GiB, read as the unsigned offset it is).
TEST_F(SQLThumbnailsTest, SlotPastTheFileCostsOnlyThatPhoto) {
  Present(4, PhotosSystem::Later);
  // The product 2882800000 fits in 32 bits only without a sign, so it is worked out unsigned and
  // stored as a negative number, the way the reader files it.
  Module1::aThumbInfo(1, 1) = static_cast<int32_t>(100000u * 28828u);
  // Four slots are numbered 0 to 3, so this offset begins where the last one ends.
  Module1::aThumbInfo(2, 1) = 4 * 28828;  // just past the last slot

  RunStage();

  // Two photos fail, yet the message appears once.
  EXPECT_EQ(sink.messages, std::vector<std::string>{"OutOfBounds in CreateThumbPics"});
  for (int i : {0, 3}) ExpectThumbnail(i);
  for (int i : {1, 2}) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    // The middle pixel is black: these photos get a placeholder and not a null picture.
    EXPECT_EQ(Module1::aThumbnails(i)->RGBSurface().Pixel(25, 20) & 0xFFFFFF, 0u);
  }
  EXPECT_FALSE(Module1::CancelList);
}

// A library near the photo limit keeps its slots far past 4 GiB in its one
// thumbnail file: each photo is drawn from its own slot there. The file is
// sparse (holes up to each slot), so the test stays small on disk.
TEST_F(SQLThumbnailsTest, SlotsPastFourGiBAreReadWhereTheyLie) {
  // Slot 148985 starts below 4 GiB and ends above it, so its read crosses the line. For 148986 the
  // low 32 bits of the offset are just 1112; a stage that ignored the upper half would read zeros
  // from a hole and show black instead of the pattern.
  const int64_t indices[] = {148985, 148986, 300000, 999999};  // the last below 4 GiB, then past it
  const int n = static_cast<int>(std::size(indices));
  PhotosSqliteWriter lib = Library(PhotosSystem::Early, n);
  for (int i = 0; i < n; ++i) lib.assets[static_cast<size_t>(i)].thumbnailIndex = indices[i];
  Write(lib);
  Read();
  ASSERT_EQ(Module1::totalImages, n);

  MobileDevice::connected = true;
  device.onFetch = [&](const std::string& path, const fw::FolderItem& local) {
    fetched.push_back(path);
    std::FILE* f = std::fopen(local.NativePath().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < n; ++i) {
      const std::string slot =
          fixtures::Ithmb120({fixtures::QuarterPattern(Colour(i, 0), Colour(i, 1), Colour(i, 2), Colour(i, 3))});
      // fseeko takes an off_t, which can hold offsets beyond the range of a 32-bit long. Seeking
      // past the end and writing there is what leaves the holes.
      ASSERT_EQ(::fseeko(f, static_cast<off_t>(indices[i] * 28828), SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(slot.data(), 1, slot.size(), f), slot.size());
    }
    // Closing writes out what is still buffered, before the stage opens the copy.
    std::fclose(f);
  };
  ThumbnailLoader stage(sink, &device);
  stage.SQLCreateThumbPics();

  EXPECT_EQ(sink.messages, std::vector<std::string>{});
  EXPECT_EQ(fetched, std::vector<std::string>{kDevicePath});
  for (int i = 0; i < n; ++i) ExpectThumbnail(i);
  EXPECT_FALSE(fs::exists(temporary_ + "/120x120.ithmb"));
}

TEST_F(SQLThumbnailsTest, FailedFetchesAndAbsentSlotsGiveNoPictureSilently) {
  Present(3);
  // The fake device still notes each request but delivers nothing.
  fetchWorks = false;
  RunStage();
  EXPECT_TRUE(sink.messages.empty());
  // Every photo tried the fetch again.
  EXPECT_EQ(fetched.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr);

  // A photo without a slot is not read; only the library's sizes are drawn.
  fetched.clear();
  fetchWorks = true;
  // Size 0 marks a photo without a slot. 38400 is not the 28800 bytes of this library's
  // thumbnails, so photo 1 is left without a picture as well.
  Module1::aThumbInfo(0, 2) = 0;
  Module1::aThumbInfo(1, 2) = 38400;
  RunStage();
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
  EXPECT_EQ(Module1::aThumbnails(1), nullptr);
  ExpectThumbnail(2);
}

// The library's thumbnail file lives only on its device: without one
// nothing is looked for elsewhere, and the temporary folder is left alone.
TEST_F(SQLThumbnailsTest, WithoutADeviceNoThumbnailIsLookedFor) {
  Present(2);
  // A usable file is planted exactly where a fetched copy would lie. The null pictures show that
  // it is not read, and its presence at the end that it is not cleaned up either.
  fixtures::WriteFile(temporary_ + "/120x120.ithmb", ithmb_);
  // The stage does get the device object, but connected is still false from SetUp, and that is
  // what decides.
  ThumbnailLoader stage(sink, &device);
  stage.SQLCreateThumbPics();
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
  EXPECT_EQ(Module1::aThumbnails(1), nullptr);
  EXPECT_TRUE(fs::exists(temporary_ + "/120x120.ithmb"));
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(SQLThumbnailsTest, CancelGivesTheRemainingPhotosOnePlaceholder) {
  Present(5);
  sink.onYield = [&] {
    // The bar stands at 2 once photos 0 and 1 are done, so cancelling there leaves photos 2, 3 and
    // 4 to be filled.
    if (sink.part == "Part 3 of 3" && sink.value == 2) Module1::CancelList = true;
  };
  RunStage();
  for (int i = 0; i < 2; ++i) ExpectThumbnail(i);
  ASSERT_NE(Module1::aThumbnails(2), nullptr);
  // The pointers themselves are compared: the remaining photos share one picture and do not each
  // have a copy.
  EXPECT_EQ(Module1::aThumbnails(2), Module1::aThumbnails(4));
  EXPECT_EQ(Module1::aThumbnails(2)->RGBSurface().Pixel(25, 20) & 0xFFFFFF, 0u);
  // The stage takes the flag back itself, so that cancelling the thumbnails does not count as
  // cancelling the load with its photos and albums.
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_FALSE(fs::exists(temporary_ + "/120x120.ithmb"));
}

}  // namespace

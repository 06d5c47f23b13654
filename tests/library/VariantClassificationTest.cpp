// Which row and which path each stored version of a photo ends up in, for
// sequences of versions in one image record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"

namespace {

using fixtures::PhotoDatabaseWriter;
using fixtures::PhotoRecord;
using fixtures::VariantRecord;
using loadertest::LoaderTest;

// Builds one version record for the tables and tests below. The offset is derived as half the byte
// size, so V(2520, ...) starts at 1260, a value distinct from the size it is checked beside. The
// default format 1000 picks no row by itself: UnknownFormatSkipped gives it size 999 and expects
// nothing to be stored. Records left at that format are therefore placed by their byte size or
// their geometry.
VariantRecord V(int32_t byteSize, const std::string& path, int32_t formatId = 1000, int32_t alt = 0, uint16_t height = 0,
                uint16_t width = 0) {
  VariantRecord v;
  v.formatId = formatId;
  v.byteSize = byteSize;
  v.offset = byteSize / 2;
  v.altByteSize = alt;
  v.height = height;
  v.width = width;
  v.path = path;
  return v;
}

// Sizes and paths are expected separately because one can be set without the other:
// Screen307200WithoutSecondSize ends with screen size 0 but still with the path ":T:d.ithmb".
struct Expect {
  int32_t thumbSize, screenSize, videoSize;  // column 2 of each row (0: empty row)
  std::string thumbFile, screenFile, videoFile;
};

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct Case {
  const char* label;
  std::vector<VariantRecord> variants;
  Expect expect;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct instead of the label.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// LoaderTest already is a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class Classification : public LoaderTest, public ::testing::WithParamInterface<Case> {};

// Writes one photo holding the versions of the case, loads it, and compares row 0 of the
// thumbnail, screen and video tables with the expectation. The photo's id is 5 while its row is 0:
// rows follow the position in the database, not the id.
TEST_P(Classification, RowsAndPaths) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 5;
  p.variants = GetParam().variants;
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();

  // Stops the test on any other count, as row 0 would then say nothing about this photo.
  ASSERT_EQ(Module1::totalImages, 1);
  const Expect& e = GetParam().expect;
  EXPECT_EQ(Module1::aThumbInfo(0, 2), e.thumbSize);
  EXPECT_EQ(Module1::aFullScrInfo(0, 2), e.screenSize);
  EXPECT_EQ(Module1::aVideoInfo(0, 2), e.videoSize);
  EXPECT_EQ(Module1::aThumbFile(0), e.thumbFile);
  EXPECT_EQ(Module1::aFullScrFile(0), e.screenFile);
  EXPECT_EQ(Module1::aVideoFile(0), e.videoFile);
  // No case sets a full resolution version, so that row must stay zero in all seven columns,
  // whatever the other versions were.
  for (int c = 0; c <= 6; ++c) EXPECT_EQ(Module1::aFullResInfo(0, c), 0);
}

// Each expectation reads thumbnail, screen and video size, then their paths in the same order. Two
// rules run through the table. Paths become slashed for thumbnails, for 614400-byte screens and
// for screens chosen by format 4006 or 4035; other screens and videos keep their colons. When
// several versions compete for a row, size can outweigh order: 12800 beats 38400 both ways round,
// and 307200 with a second size beats 153600 both ways round. Of two equal sizes the first stays,
// except for the 1083 and 1024 pair.
const Case kCases[] = {
    {"TvKeepsColons", {V(691200, ":T:a.ithmb", 4005)}, {0, 0, 691200, "", "", ":T:a.ithmb"}},
    {"Screen614400Converted", {V(614400, ":T:b.ithmb")}, {0, 614400, 0, "", "/T/b.ithmb", ""}},
    {"Screen524288KeepsColons", {V(524288, ":T:c.ithmb")}, {0, 524288, 0, "", ":T:c.ithmb", ""}},
    {"Screen307200TakesTheSecondSize", {V(307200, ":T:d.ithmb", 1000, 307200)}, {0, 307200, 0, "", ":T:d.ithmb", ""}},
    {"Screen307200WithoutSecondSize", {V(307200, ":T:d.ithmb", 1000, 0)}, {0, 0, 0, "", ":T:d.ithmb", ""}},
    // A 153600 version after a 46464 one replaces it, path and all.
    {"Screen46464Then153600", {V(46464, ":T:n.ithmb"), V(153600, ":T:c.ithmb")}, {0, 153600, 0, "", ":T:c.ithmb", ""}},
    {"Screen153600Twice", {V(153600, ":T:1.ithmb"), V(153600, ":T:2.ithmb")}, {0, 153600, 0, "", ":T:1.ithmb", ""}},
    {"Screen307200Then153600", {V(307200, ":T:3.ithmb", 1000, 307200), V(153600, ":T:1.ithmb")},
     {0, 307200, 0, "", ":T:3.ithmb", ""}},
    {"Screen153600Then307200", {V(153600, ":T:1.ithmb"), V(307200, ":T:3.ithmb", 1000, 307200)},
     {0, 307200, 0, "", ":T:3.ithmb", ""}},
    {"Screen307200NoSecondSizeThen153600", {V(307200, ":T:3.ithmb", 1000, 0), V(153600, ":T:1.ithmb")},
     {0, 153600, 0, "", ":T:1.ithmb", ""}},
    {"Screen77440", {V(77440, ":T:p.ithmb")}, {0, 77440, 0, "", ":T:p.ithmb", ""}},
    {"Thumbnails38400Then12800", {V(38400, ":T:a.ithmb", 1), V(12800, ":T:b.ithmb", 2)},
     {12800, 0, 0, "/T/b.ithmb", "", ""}},
    {"Thumbnails12800Then38400", {V(12800, ":T:b.ithmb", 2), V(38400, ":T:a.ithmb", 1)},
     {12800, 0, 0, "/T/b.ithmb", "", ""}},
    {"Thumbnails38400Twice", {V(38400, ":T:a.ithmb", 1), V(38400, ":T:b.ithmb", 1)},
     {38400, 0, 0, "/T/a.ithmb", "", ""}},
    {"Thumbnails2520Then3108", {V(2520, ":T:a.ithmb"), V(3108, ":T:b.ithmb")}, {3108, 0, 0, "/T/b.ithmb", "", ""}},
    {"EveryThumbnailSize",
     {V(8192, ":T:8.ithmb"), V(6160, ":T:6.ithmb"), V(4100, ":T:4.ithmb")},
     {4100, 0, 0, "/T/4.ithmb", "", ""}},
    {"SizeDecidesBeforeFormat", {V(2520, ":T:a.ithmb", 4005, 307200, 480)}, {2520, 0, 0, "/T/a.ithmb", "", ""}},
    {"OtherSizeTvByHeight", {V(999, ":T:v.ithmb", 1000, 307200, 480, 10)}, {0, 0, 999, "", "", ":T:v.ithmb"}},
    {"OtherSizeTvByWidth", {V(999, ":T:v.ithmb", 1000, 307200, 240, 640)}, {0, 0, 999, "", "", ":T:v.ithmb"}},
    {"OtherSizeScreenByFormat", {V(999, ":T:h.ithmb", 4006, 307200, 240, 320)}, {0, 999, 0, "", "/T/h.ithmb", ""}},
    {"Format4035", {V(999, ":T:h.ithmb", 4035)}, {0, 999, 0, "", "/T/h.ithmb", ""}},
    {"UnknownFormatSkipped", {V(999, ":T:x.ithmb", 1000)}, {0, 0, 0, "", "", ""}},
    {"IpodPhoto22880Skipped", {V(22880, ":T:x.ithmb", 1015)}, {0, 0, 0, "", "", ""}},
    // A path belongs to the record it came with: a TV record found by its
    // geometry leaves the 4006 screen's path alone, and the reverse.
    {"TvByGeometryAfterHighResolutionScreen",
     {V(999, ":T:h.ithmb", 4006), V(888, ":T:v.ithmb", 1000, 307200, 480)},
     {0, 999, 888, "", "/T/h.ithmb", ":T:v.ithmb"}},
    {"HighResolutionAfterTvOf480Rows",
     {V(691200, ":T:tv.ithmb", 1000, 0, 480), V(777, ":T:h.ithmb", 4035)},
     {0, 777, 691200, "", "/T/h.ithmb", ":T:tv.ithmb"}},
    // The fourth nano's two 153600-byte screens: the 320 x 240 one (1024)
    // stays whatever their order; the portrait slot (1083) only alone.
    {"NanoPortraitThenLandscape", {V(153600, ":T:p.ithmb", 1083), V(153600, ":T:l.ithmb", 1024)},
     {0, 153600, 0, "", ":T:l.ithmb", ""}},
    {"NanoLandscapeThenPortrait", {V(153600, ":T:l.ithmb", 1024), V(153600, ":T:p.ithmb", 1083)},
     {0, 153600, 0, "", ":T:l.ithmb", ""}},
    {"NanoPortraitAlone", {V(153600, ":T:p.ithmb", 1083)}, {0, 153600, 0, "", ":T:p.ithmb", ""}},
    {"Screen307200ThenPortrait", {V(307200, ":T:3.ithmb", 1000, 307200), V(153600, ":T:p.ithmb", 1083)},
     {0, 307200, 0, "", ":T:3.ithmb", ""}},
    {"Screen46464ThenPortrait", {V(46464, ":T:n.ithmb"), V(153600, ":T:p.ithmb", 1083)},
     {0, 153600, 0, "", ":T:p.ithmb", ""}},
};

// The generator turns labels into names such as
// Versions/Classification.RowsAndPaths/TvKeepsColons, which can be used to filter a single case.
INSTANTIATE_TEST_SUITE_P(Versions, Classification, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Pins the column order of a row (format, offset, size, two pads, height, width) and the sign of
// each number. A height of 65535 read as a signed 16-bit value would come back as -1, while the
// pads and the offset must stay negative.
TEST_F(LoaderTest, SignedAndUnsignedGeometry) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 1;
  VariantRecord v = V(2520, ":T:a.ithmb", 1009);
  v.vPad = -1;
  v.hPad = -2;
  v.height = 65535;
  v.width = 42;
  // Replaces the 1260 that V derived from the size, so that a negative offset is tested too.
  v.offset = -8;
  p.variants.push_back(v);
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  EXPECT_EQ(Module1::aThumbInfo(0, 0), 1009);
  EXPECT_EQ(Module1::aThumbInfo(0, 1), -8);
  EXPECT_EQ(Module1::aThumbInfo(0, 3), -1);
  EXPECT_EQ(Module1::aThumbInfo(0, 4), -2);
  EXPECT_EQ(Module1::aThumbInfo(0, 5), 65535);
  EXPECT_EQ(Module1::aThumbInfo(0, 6), 42);
}

// The version carries no path child, so the loader goes on to the next string record, here the one
// that belongs to the image itself, and converts it as it would the thumbnail's own path.
TEST_F(LoaderTest, VersionWithoutItsOwnPathTakesTheNextOne) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 1;
  VariantRecord bare = V(2520, "");
  bare.withPath = false;
  p.variants = {bare};
  // A path child of the image record itself (type 3, no action of its own).
  p.extraChildren.push_back(PhotoDatabaseWriter::PathChild(":T:s.ithmb"));
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  EXPECT_EQ(Module1::aThumbFile(0), "/T/s.ithmb");
}

// Here another version follows the bare one. The bare version must keep its size with an empty
// path, and the failed search must not cost the following version its own path.
TEST_F(LoaderTest, VersionWhoseNextRecordIsNoStringGetsNoPath) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 1;
  VariantRecord bare = V(2520, "");
  bare.withPath = false;
  // The next mhod is the container of the following version: its body is an
  // mhni, whose tag read as a text length reaches far past the record.
  p.variants = {bare, V(46464, ":T:s.ithmb")};
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  EXPECT_EQ(Module1::aThumbInfo(0, 2), 2520);
  EXPECT_EQ(Module1::aThumbFile(0), "");
  EXPECT_EQ(Module1::aFullScrFile(0), ":T:s.ithmb");
}

// The bare version comes last, so no later record can lend it a path. It also displaces an earlier
// thumbnail, which shows that the old path is cleared along with the old row.
TEST_F(LoaderTest, VersionWithoutAnyPathLeavesNone) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 1;
  VariantRecord bare = V(3108, "");
  bare.withPath = false;
  p.variants = {V(2520, ":T:a.ithmb"), bare};
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  // The 3108 record replaced the 2520 one; the 2520 path is not its own.
  EXPECT_EQ(Module1::aThumbInfo(0, 2), 3108);
  EXPECT_EQ(Module1::aThumbFile(0), "");
}

// The name is what follows the last colon, cut at the last dot: "x.y.z" gives "x.y", and ".hidden"
// gives an empty name because its only dot comes first. The stored path itself keeps its colons
// and its extension.
TEST_F(LoaderTest, FullResolutionNames) {
  struct Case {
    std::string path, name;
  } cases[] = {{":Full Resolution:2007:photo.jpg", "photo"}, {"x.y.z", "x.y"}, {":a:name.", "name"},
               {":a:.hidden", ""}, {"", ""}, {":a:b:Ünï.cödé.JPG", "Ünï.cödé"}};
  PhotoDatabaseWriter db;
  // The bound has to match the number of entries in cases, here and in the checking loop. One
  // photo is written per entry, so row i belongs to cases[i].
  for (int i = 0; i < 6; ++i) {
    PhotoRecord p;
    p.id = i;
    // A title already in place must give way even to an empty name, as the ".hidden" and empty
    // paths expect.
    p.title = "before";
    VariantRecord f = V(123456, cases[i].path, 1);
    p.fullResolution = f;
    db.photos.push_back(p);
  }
  PresentDatabase(db.Build());

  Load();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Module1::aImageName(i), cases[i].name) << cases[i].path;
    EXPECT_EQ(Module1::aFullResFile(i), cases[i].path);
    EXPECT_EQ(Module1::aFullResInfo(i, 2), 123456);
  }
}

// Without the flag the title child read after the original replaces the name "orig" taken from its
// path; with the flag the name from the path stays.
TEST_F(LoaderTest, TitleAfterTheOriginalWinsUnlessNumbersAreKept) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 9;
  p.fullResolution = V(100, ":F:orig.jpg", 1);
  p.extraChildren.push_back(PhotoDatabaseWriter::TitleChild("later title"));
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  EXPECT_EQ(Module1::aImageName(0), "later title");
  // The same database is loaded again, so the flag is the only input that changes between the two
  // results.
  Module1::overrideiPhotoNames = true;
  Load();
  EXPECT_EQ(Module1::aImageName(0), "orig");
}

// A photo with no versions still counts as an image and gets a row in each table, filled with
// zeros.
TEST_F(LoaderTest, PhotoWithoutVersionsKeepsEmptyRows) {
  PhotoDatabaseWriter db;
  PhotoRecord p;
  p.id = 3;
  db.photos.push_back(p);
  PresentDatabase(db.Build());

  Load();
  ASSERT_EQ(Module1::totalImages, 1);
  for (int c = 0; c <= 6; ++c) {
    EXPECT_EQ(Module1::aThumbInfo(0, c), 0);
    EXPECT_EQ(Module1::aFullScrInfo(0, c), 0);
    EXPECT_EQ(Module1::aVideoInfo(0, c), 0);
  }
}

// Stores each path twice, as a thumbnail and as the original, so one load checks both the
// converting and the plain reading of the same text.
TEST_F(LoaderTest, PathTextsOfEveryLengthAndAlphabet) {
  // Colons and letters beyond ASCII on both sides of every eight-character
  // boundary, and a character that takes two UTF-16 units.
  std::vector<std::string> paths = {":", "::::::::", ":Thumbs:F1009_1.ithmb", ":1234567:", ":123456789abcdef:g",
                                    "é", ":abcdefé:x", ":abcdefgé", ":abcdefg:é:", "Ünï:cödé:Ω",
                                    ":Fotos:\xF0\x9F\x98\x80:b", ":abcdefghijklmnop\xE2\x82\xAC"};
  // The colon lands at index n, so it passes through every position around the boundaries at 8 and
  // 16: n = 7 puts it last in the first group of eight, n = 8 first in the next.
  for (int n = 1; n <= 20; ++n) paths.push_back(std::string(static_cast<size_t>(n), 'a') + ":z");
  PhotoDatabaseWriter db;
  for (size_t i = 0; i < paths.size(); ++i) {
    PhotoRecord p;
    p.id = static_cast<int32_t>(i);
    p.variants.push_back(V(2520, paths[i]));
    p.fullResolution = V(123456, paths[i], 1);
    db.photos.push_back(p);
  }
  PresentDatabase(db.Build());

  Load();
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string slashed = paths[i];
    // Replacing single bytes works on UTF-8 text, since a colon's byte never occurs inside a
    // longer character.
    std::replace(slashed.begin(), slashed.end(), ':', '/');
    EXPECT_EQ(Module1::aThumbFile(static_cast<int64_t>(i)), slashed);
    EXPECT_EQ(Module1::aFullResFile(static_cast<int64_t>(i)), paths[i]);
  }
}

}  // namespace

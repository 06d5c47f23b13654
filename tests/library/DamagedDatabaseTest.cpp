// Damaged and hostile Photo Database files: each gives a clear result, never
// a crash, a hang or a read outside the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LoaderTestSupport.h"
#include "framework/core/Exceptions.h"

namespace {

using fixtures::PhotoDatabaseWriter;
using fixtures::PhotoRecord;
using fixtures::VariantRecord;
using loadertest::LoaderTest;

// The format id is made from the byte size, 1000 plus its last two digits: 3108 gives 1008 and
// 46464 gives 1064. Two variants whose sizes end in the same two digits would share an id.
VariantRecord V(int32_t byteSize, const std::string& path) {
  VariantRecord v;
  v.formatId = 1000 + byteSize % 100;
  v.byteSize = byteSize;
  v.offset = 64;
  v.path = path;
  return v;
}

// Three photos with a thumbnail and a screen each, the library album and one more.
PhotoDatabaseWriter Base() {
  // Photo ids 10, 11 and 12 land at image indexes 0, 1 and 2. Album "Some" lists ids 12 and 10, so
  // the cases below expect photo numbers 2 and 0, in that order.
  PhotoDatabaseWriter db;
  for (int i = 0; i < 3; ++i) {
    PhotoRecord p;
    p.id = 10 + i;
    p.rating = 1;
    p.variants = {V(3108, ":Thumbs:F1031_1.ithmb"), V(46464, ":Thumbs:F1023_1.ithmb")};
    db.photos.push_back(p);
  }
  fixtures::AlbumRecord all{1, 1, "Photo Library", {10, 11, 12}, std::nullopt};
  fixtures::AlbumRecord some{2, 2, "Some", {12, 10}, std::nullopt};
  db.albums = {all, some};
  return db;
}

// Offset of child number child (0-based) of photo's image record.
size_t ChildOf(const std::string& bytes, size_t photo, size_t child) {
  // The first child starts after the record's header, whose length stands at offset 4; each step
  // to the next adds the child's whole length at offset 8. These lengths are trusted, so find the
  // child before damaging them.
  size_t mhii = fixtures::FindTag(bytes, "mhii", photo);
  size_t at = mhii + static_cast<size_t>(fixtures::GetInt32(bytes, mhii + 4));
  for (size_t c = 0; c < child; ++c) at += static_cast<size_t>(fixtures::GetInt32(bytes, at + 8));
  return at;
}

// What a load must leave behind. The defaults describe a load that read nothing, said nothing and
// was not cancelled; the helpers below change only what differs.
struct Outcome {
  int images = 0;
  int albums = 0;
  std::vector<std::string> messages;
  bool cancel = false;
  bool outOfBounds = false;
  std::function<void()> check;
};

// The optional check looks at single table cells and runs after the totals, messages and cancel
// flag have been compared.
Outcome Read(int images, int albums, std::function<void()> check = {}) {
  Outcome o;
  o.images = images;
  o.albums = albums;
  o.check = std::move(check);
  return o;
}
// No message and no cancel either, which sets it apart from both Damaged and EmptyLibrary.
Outcome Nothing() { return Read(0, 0); }
// Nothing, and the user told why.
Outcome Damaged() {
  Outcome o = Nothing();
  o.messages = {PhotoDatabaseReader::kDamagedDatabase()};
  return o;
}
// A library without photos is told to the user and also leaves CancelList set, unlike a damaged
// file.
Outcome EmptyLibrary() {
  Outcome o;
  o.messages = {PhotoDatabaseReader::kNoImagesInLibrary()};
  o.cancel = true;
  return o;
}
// The load must end in an OutOfBoundsException. Messages are still expected to be empty and
// CancelList to be false.
Outcome OutOfBounds() {
  Outcome o;
  o.outOfBounds = true;
  return o;
}

// One row of the table below. The bytes come from a function, so a file is built when its test
// runs and not while the table is initialised.
struct Damage {
  const char* label;
  std::function<std::string()> bytes;
  Outcome outcome;
};

// GoogleTest finds this by argument lookup and shows the label for a failing case instead of a
// dump of the object's bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.label; }

class DamagedFile : public LoaderTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, GivesItsClearResult) {
  PresentDatabase(GetParam().bytes());
  const Outcome& want = GetParam().outcome;

  bool threw = false;
  try {
    // Only the out of bounds exception is an expected way to end; another exception escapes and
    // fails the test.
    Load();
  } catch (const fw::OutOfBoundsException&) {
    threw = true;
  }

  EXPECT_EQ(threw, want.outOfBounds);
  // A load that threw stopped part way, so its totals and table sizes are not compared.
  if (!want.outOfBounds) {
    EXPECT_EQ(Module1::totalImages, want.images);
    EXPECT_EQ(Module1::totalAlbums, want.albums);
    // The table must have exactly one row per photo: three photos end at index 2, none at -1.
    EXPECT_EQ(Module1::aImageInfo.UBound(1), want.images - 1);
  }
  EXPECT_EQ(Messages(), want.messages);
  EXPECT_EQ(Module1::CancelList, want.cancel);
  if (want.check) want.check();
  // Whatever was read, the thumbnail stage copes with it.
  Module1::CancelList = false;
  // There is nothing to compare here: the stage passes by returning. The flag is cleared first so
  // that a cancel left by the load, as with an empty library, is not carried into it.
  loader.CreateThumPics();
}

// Keeps the first bytes and leaves the file length stored at offset 8 as it was, so the file is
// shorter than it claims. ImageRecordShorterThanItsFields corrects that length and is read.
std::string Truncated(size_t keep) {
  std::string b = Base().Build();
  return b.substr(0, std::min(keep, b.size()));
}

// Labels become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
const Damage kDamages[] = {
    {"NotADatabase", [] { return std::string("This is not a photo database, just text."); }, Damaged()},
    {"Empty", [] { return std::string(); }, Damaged()},
    {"OnlyTheTag", [] { return std::string("mhfd"); }, Damaged()},
    {"UpperCaseFileTagIsAccepted",
     [] {
       std::string b = Base().Build();
       b.replace(0, 4, "MHFD");
       return b;
     },
     Read(3, 2)},
    {"TruncatedInTheImages", [] { return Truncated(Base().Build().size() / 2); }, Damaged()},
    {"TruncatedByOneByte", [] { return Truncated(Base().Build().size() - 1); }, Damaged()},
    {"AlbumsFirst",
     [] {
       PhotoDatabaseWriter db = Base();
       db.imageListType = 2;
       return db.Build();
     },
     Damaged()},
    {"NoImageList",
     [] {
       std::string b = Base().Build();
       // The replacement is as long as the tag, so every offset and length stays true and only the
       // tag is missing.
       b.replace(fixtures::FindTag(b, "mhli"), 4, "xxxx");
       return b;
     },
     Damaged()},
    {"ImageListCountsNone",
     [] {
       PhotoDatabaseWriter db = Base();
       // The three photos stay in the writer; only the stored count says none, and the count
       // decides.
       db.imageCount = 0;
       return db.Build();
     },
     EmptyLibrary()},
    {"NoImagesAtAll",
     [] {
       PhotoDatabaseWriter db = Base();
       db.photos.clear();
       return db.Build();
     },
     EmptyLibrary()},
    {"NegativeImageCount",
     [] {
       PhotoDatabaseWriter db = Base();
       // A count below zero is not taken for an empty library: no message is given and CancelList
       // stays false.
       db.imageCount = INT_MIN;
       return db.Build();
     },
     Nothing()},
    {"ImageCountFarBeyondTheRecords",
     [] {
       PhotoDatabaseWriter db = Base();
       // The tables must follow the three records found, not the count, so the last image row is
       // 2.
       db.imageCount = INT_MAX;
       return db.Build();
     },
     Read(3, 2)},
    {"MoreRecordsThanCounted",
     [] {
       PhotoDatabaseWriter db = Base();
       db.imageCount = 2;
       return db.Build();
     },
     OutOfBounds()},
    {"TitleHoldingTheRecordTag",
     [] {
       PhotoDatabaseWriter db = Base();
       // The title adds a fourth "mhii" to a file that counts three photos, so the expected end is
       // the same as for more records than counted.
       db.photos[1].title = "my mhii photo";
       return db.Build();
     },
     OutOfBounds()},
    {"ChildCountBeyondTheChildren",
     [] {
       PhotoDatabaseWriter db = Base();
       // Both variants land in the thumbnail tables and the later one stays. The sizes differ so
       // that a walk starting over would show: reading the first child again would leave 2520
       // instead of 3108.
       db.photos[0].variants = {V(2520, ":T:first.ithmb"), V(3108, ":T:second.ithmb")};
       db.photos[0].childCount = 3;
       db.photos[1].childCount = INT_MAX;
       return db.Build();
     },
     Read(3, 2, [] {
        // The walk ends after the last child instead of reading the first again.
        EXPECT_EQ(Module1::aThumbInfo(0, 2), 3108);
        // The colons of the stored path have become slashes.
        EXPECT_EQ(Module1::aThumbFile(0), "/T/second.ithmb");
        EXPECT_EQ(Module1::aFullScrInfo(1, 2), 46464);
        // The child count is kept as stored, even though the walk did not follow it.
        EXPECT_EQ(Module1::aImageInfo(1, 5), static_cast<uint32_t>(INT_MAX));
      })},
    {"ChildLengthZero",
     [] {
       std::string b = Base().Build();
       // A length of zero gives no step forward, so the walk of this photo ends at its first child
       // and neither variant is kept. The next photo is read as usual.
       fixtures::PutInt32(b, ChildOf(b, 0, 0) + 8, 0);
       return b;
     },
     Read(3, 2, [] {
        EXPECT_EQ(Module1::aThumbInfo(0, 2), 0);
        EXPECT_EQ(Module1::aFullScrInfo(0, 2), 0);
        EXPECT_EQ(Module1::aThumbInfo(1, 2), 3108);
      })},
    {"ChildLengthNegative",
     [] {
       std::string b = Base().Build();
       // Only the second child of photo 1 is damaged: the thumbnail before it is kept, and the
       // screen is not.
       fixtures::PutInt32(b, ChildOf(b, 1, 1) + 8, -64);
       return b;
     },
     Read(3, 2, [] {
        EXPECT_EQ(Module1::aThumbInfo(1, 2), 3108);
        EXPECT_EQ(Module1::aFullScrInfo(1, 2), 0);
      })},
    {"ChildLengthPastTheRecord",
     [] {
       std::string b = Base().Build();
       fixtures::PutInt32(b, ChildOf(b, 2, 0) + 8, 0x10000000);
       return b;
     },
     Read(3, 2, [] { EXPECT_EQ(Module1::aThumbInfo(2, 2), 0); })},
    {"ChildHeaderLengthBeyondItsRecord",
     [] {
       std::string b = Base().Build();
       // Offset 4 is the child's header length. Its whole length at offset 8 is untouched, so the
       // walk can still step to the next child. Adding 16 or more to 0x7FFFFFF0 overflows a signed
       // 32-bit integer.
       fixtures::PutInt32(b, ChildOf(b, 0, 0) + 4, 0x7FFFFFF0);
       return b;
     },
     Read(3, 2, [] {
        // That child is passed over, the next is read.
        EXPECT_EQ(Module1::aThumbInfo(0, 2), 0);
        EXPECT_EQ(Module1::aFullScrInfo(0, 2), 46464);
      })},
    {"PathLengthPastTheRecord",
     [] {
       std::string b = Base().Build();
       size_t container = ChildOf(b, 0, 0);
       // Searching from four bytes on skips the container's own "mhod" tag and finds the path
       // record nested inside it.
       size_t path = b.find("mhod", container + 4);
       fixtures::PutInt32(b, path + 0x18, 0x7FFFFFF0);
       return b;
     },
     Read(3, 2, [] {
        // The size and the path are kept independently: the size survives although the path is
        // left empty.
        EXPECT_EQ(Module1::aThumbInfo(0, 2), 3108);
        EXPECT_EQ(Module1::aThumbFile(0), "");
        EXPECT_EQ(Module1::aThumbFile(1), "/Thumbs/F1031_1.ithmb");
      })},
    {"VersionRecordCutOffByTheSection",
     [] {
       PhotoDatabaseWriter db = Base();
       // A last child whose mhni has only 14 of the 44 bytes read.
       std::string child(24, '\0');
       child.replace(0, 4, "mhod");
       fixtures::PutInt32(child, 4, 24);
       // The child's length is true: 24 bytes of header and 14 of "mhni", 38 in all. Only the
       // record inside is too short.
       fixtures::PutInt32(child, 8, 24 + 14);
       fixtures::PutInt16(child, 12, 2);
       child += std::string("mhni") + std::string(10, '\x7F');
       db.photos[2].extraChildren.push_back(child);
       // Without albums and a file list, no such records follow whose bytes could fill up the
       // short one.
       db.albums.clear();
       db.fileList = false;
       std::string b = db.Build();
       // Let the record run to the end of the image section.
       return b;
     },
     Read(3, 0, [] { EXPECT_EQ(Module1::aFullScrInfo(2, 2), 46464); })},
    {"AlbumItemNamingNoPhoto",
     [] {
       PhotoDatabaseWriter db = Base();
       // No photo has id 9999. The item is dropped without leaving a gap: 12 goes to position 0,
       // 10 to position 1, and the album counts 2.
       db.albums[1].imageIds = {12, 9999, 10};
       return db.Build();
     },
     Read(3, 2, [] {
        EXPECT_EQ(Module1::aAlbumInfo(1), 2);
        EXPECT_EQ(Module1::aAlbumImages(1, 0), 2);
        EXPECT_EQ(Module1::aAlbumImages(1, 1), 0);
      })},
    {"AlbumItemCountBeyondTheItems",
     [] {
       PhotoDatabaseWriter db = Base();
       db.albums[1].itemCount = 5;
       return db.Build();
     },
     Read(3, 2, [] {
        // No item is read twice.
        EXPECT_EQ(Module1::aAlbumInfo(1), 2);
        EXPECT_EQ(Module1::aAlbumImages(1, 0), 2);
        EXPECT_EQ(Module1::aAlbumImages(1, 1), 0);
      })},
    {"AlbumItemLengthZero",
     [] {
       std::string b = Base().Build();
       // Tag numbers start at 0, so this is the second album; the first "mhia" after it is its
       // first item. With length zero there, the album ends up with no photos while the first
       // keeps its three.
       size_t second = fixtures::FindTag(b, "mhba", 1);
       fixtures::PutInt32(b, b.find("mhia", second) + 8, 0);
       return b;
     },
     Read(3, 2, [] {
        EXPECT_EQ(Module1::aAlbumInfo(0), 3);
        EXPECT_EQ(Module1::aAlbumInfo(1), 0);
      })},
    {"AlbumCountFarBeyondTheRecords",
     [] {
       PhotoDatabaseWriter db = Base();
       db.albumCount = INT_MAX;
       return db.Build();
     },
     Read(3, 2)},
    {"NegativeAlbumCount",
     [] {
       PhotoDatabaseWriter db = Base();
       // The photos are kept and no message is given; only the albums are left out.
       db.albumCount = -3;
       return db.Build();
     },
     Read(3, 0)},
    {"MoreAlbumRecordsThanCounted",
     [] {
       PhotoDatabaseWriter db = Base();
       db.albumCount = 1;
       return db.Build();
     },
     OutOfBounds()},
    // One position per photo of the library: the item past that is dropped,
    // and the album keeps and counts the rest.
    {"AlbumHoldingMorePhotosThanTheLibrary",
     [] {
       PhotoDatabaseWriter db = Base();
       db.albums[1].imageIds = {10, 10, 11, 11};
       return db.Build();
     },
     Read(3, 2, [] {
       // Repeated photos are not merged: ids 10, 10, 11 give 0, 0, 1, and the fourth item finds no
       // position.
       EXPECT_EQ(Module1::aAlbumInfo(1), 3);
       EXPECT_EQ(Module1::aAlbumImages(1, 0), 0);
       EXPECT_EQ(Module1::aAlbumImages(1, 1), 0);
       EXPECT_EQ(Module1::aAlbumImages(1, 2), 1);
     })},
    {"AlbumNameLengthPastTheEnd",
     [] {
       std::string b = Base().Build();
       size_t second = fixtures::FindTag(b, "mhba", 1);
       // The first "mhod" after the album's tag holds its name, with the length at 0x18 as in a
       // path record. An unreadable name becomes "Generic" and the items are still read.
       fixtures::PutInt32(b, b.find("mhod", second) + 0x18, 0x7FFFFFF0);
       return b;
     },
     Read(3, 2, [] {
        EXPECT_EQ(Module1::aAlbumNames(1), "Generic");
        EXPECT_EQ(Module1::aAlbumInfo(1), 2);
      })},
    {"ImageRecordShorterThanItsFields",
     [] {
       // The file ends four bytes after the last record's tag, and says so.
       PhotoDatabaseWriter db = Base();
       db.albums.clear();
       db.fileList = false;
       std::string b = db.Build();
       b.resize(fixtures::FindTag(b, "mhii", 2) + 8);
       // Without this the file would be shorter than its stated length and be refused as damaged,
       // as in the truncated cases.
       fixtures::PutInt32(b, 8, static_cast<int32_t>(b.size()));
       return b;
     },
     Read(3, 0, [] {
        // The cut record still has its row, with id 0 and the name "00000"; the record before it
        // is complete.
        EXPECT_EQ(Module1::aImageInfo(2, 0), 0u);
        EXPECT_EQ(Module1::aImageName(2), "00000");
        EXPECT_EQ(Module1::aImageInfo(1, 0), 11u);
      })},
};

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoaderTest, FileThatCannotBeOpenedIsAMissingObject) {
  fw::FolderItem missing(folder + "/Photos/Photo Database");
  // The splitters have to be made before the reading methods are called directly.
  loader.MakeSplitters();
  EXPECT_THROW(loader.ReadImageRecords(missing), fw::NilObjectException);
  EXPECT_EQ(Module1::totalImages, 0);
}

TEST_F(LoaderTest, CancelDuringTheImageRecordsKeepsWhatWasReadAndSkipsTheAlbums) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 10, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  Present(lib);
  // Pressed while record 3 is read; seen before record 4.
  loader.onYield = [this] {
    if (loader.sink.value == 4) Module1::CancelList = true;
  };

  Load();

  EXPECT_TRUE(Module1::CancelList);
  // The total is the library's count, not the number of records read, so the rows from 4 on exist
  // but are empty.
  EXPECT_EQ(Module1::totalImages, 10);
  EXPECT_EQ(Module1::aImageName(3), "00109");
  EXPECT_EQ(Module1::aImageName(4), "");
  EXPECT_EQ(Module1::aImageInfo(4, 0), 0u);
  EXPECT_EQ(Module1::totalAlbums, 0);
  // The progress had already moved on to record 4 when the cancel was seen, hence 5 and not 4.
  EXPECT_EQ(loader.sink.value, 5);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LoaderTest, CancelDuringTheAlbumsKeepsTheAlbumsRead) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 4, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  lib.AddAlbum("Second", {1, 2});
  lib.AddAlbum("Third", {3});
  Present(lib);
  loader.onYield = [this] {
    const loadertest::RecordingSink& sheet = loader.sink;
    // The part is tested too, because the image stage also passes through value 1. Value 1 is the
    // first album, so the cancel is seen before the second.
    if (sheet.part == "Part 2 of 3" && sheet.value == 1) Module1::CancelList = true;
  };

  Load();

  EXPECT_TRUE(Module1::CancelList);
  EXPECT_EQ(Module1::totalAlbums, 3);
  EXPECT_EQ(Module1::aAlbumNames(0), "Photo Library");
  EXPECT_EQ(Module1::aAlbumInfo(0), 4);
  EXPECT_EQ(Module1::aAlbumNames(1), "");
  EXPECT_EQ(Module1::aAlbumInfo(1), 0);
  // The stage text is set before the cancel is noticed, so it names the second album although that
  // one was not read.
  EXPECT_EQ(loader.sink.stage, "Reading Albums...   2 of 3");
}

TEST_F(LoaderTest, CancelledImagesReadNoAlbumsEvenWhenAskedDirectly) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  Present(lib);
  loader.MakeSplitters();
  ASSERT_TRUE(loader.ReadImageRecords(*DatabaseFile()));
  // The flag is set only after the images were read in full, so the album reader must look at it
  // by itself.
  Module1::CancelList = true;
  loader.ReadAlbumRecords();
  EXPECT_EQ(Module1::totalAlbums, 0);
}

// Inputs kept from the fuzzer's corpus (and any file it ever stopped on):
// each must read to a clear end.
TEST_F(LoaderTest, KeptFuzzerInputsReadToAClearEnd) {
  // The environment variable, when set, replaces the data folder of the source tree.
  const char* data = std::getenv("KESTROVA_TEST_DATA");
  std::string dir = data ? std::string(data) : std::string(KESTROVA_SOURCE_DIR) + "/tests/data";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".photodb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The tables are shared by the whole program, so each file starts from a reset; the current
    // iPod is set again after it.
    Module1::ResetToStartValues();
    Module1::currentiPod = volume;
    PresentDatabase(bytes);
    // An out of bounds exception counts as a clear end here; another one fails the test.
    try {
      Load();
    } catch (const fw::OutOfBoundsException&) {
    }
    Module1::CancelList = false;
    loader.CreateThumPics();
    ++seen;
  }
  // Without this, a wrong or empty folder would let the test pass without reading a file.
  EXPECT_GT(seen, 0);
}

}  // namespace

namespace {

// What a hostile volume may hold where the Photo Database should be: each is
// refused at once, with a message saying why, and nothing is read.
struct HostileFile {
  const char* label;
  // Creates the object at the given path; the folder around it already exists by then.
  std::function<void(const std::string& path)> make;
  std::string message;
};

void PrintTo(const HostileFile& h, std::ostream* os) { *os << h.label; }

class HostileDatabase : public LoaderTest, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileDatabase, IsRefusedWithAMessage) {
  const std::string path = folder + "/Photos/Photo Database";
  std::filesystem::create_directories(folder + "/Photos");
  GetParam().make(path);

  Load();

  // Exactly one message is expected, so a second one would fail as well.
  EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::totalAlbums, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileDatabase,
    ::testing::Values(
        // Opening a pipe with no writer would block the load for ever.
        HostileFile{"Pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                    PhotoDatabaseReader::kNotARegularFile()},
        HostileFile{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
                    PhotoDatabaseReader::kNotARegularFile()},
        // Endless zeros: read whole, it would never end.
        HostileFile{"DevZero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
                    PhotoDatabaseReader::kNotARegularFile()},
        HostileFile{"Empty", [](const std::string& p) { fixtures::WriteFile(p, ""); },
                    PhotoDatabaseReader::kDamagedDatabase()},
        // A sparse file of 5 GB behind a real header: read whole it would take 5 GB.
        HostileFile{"SparseHuge",
                    [](const std::string& p) {
                      fixtures::WriteFile(p, Base().Build());
                      // Growing the file adds a hole and leaves the real header in front, so only
                      // the size can cause the refusal. The size, 5368709120 bytes, does not fit
                      // in 32 bits and must match the one in the expected message.
                      std::filesystem::resize_file(p, int64_t{5} << 30);
                    },
                    PhotoDatabaseReader::kDatabaseTooLarge(int64_t{5} << 30)}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

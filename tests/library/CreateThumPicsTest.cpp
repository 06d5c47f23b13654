// The thumbnail stage of a disk-mode library: pictures checked pixel by
// pixel against the patterns the fixture wrote, and every way the stage ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "LoaderTestSupport.h"
#include "library/MobileDeviceState.h"

namespace {

using fixtures::IpodLibrary;
using fixtures::Role;
using loadertest::LoaderTest;

// These tests run the thumbnail stage on libraries written to disk and check the pictures,
// messages and progress it leaves behind. The usual order is to build a library, Present it, Load
// it, and then call CreateThumPics. Load fills the Module1 tables, so a test that falsifies an
// entry or a flag there does so between Load and the stage. Results come back through three
// places: Module1::aThumbnails, the Messages list and the loader's recording sink. A null
// thumbnail and a black one are different outcomes, and the tests keep them apart.
constexpr uint32_t kBlack = 0;

// The mask drops the alpha byte, so an opaque black pixel, 0xFF000000, compares equal to kBlack.
uint32_t PixelOf(const fw::Picture& pic, int x, int y) { return pic.RGBSurface().Pixel(x, y) & 0xFFFFFF; }

// The 50 x 41 picture photo i's thumbnail should give, worked out from the
// pattern: each placement of the stage in turn.
void ExpectThumbnail(const IpodLibrary& lib, int i, const fw::Picture& pic) {
  // The ASSERT and FAIL macros below return from this helper only. The calling test goes on to its
  // next photo, and the trace tells which photo a failure belongs to.
  SCOPED_TRACE("photo " + std::to_string(i));
  ASSERT_EQ(pic.Width(), 50);
  ASSERT_EQ(pic.Height(), 41);
  const fixtures::StoredFormat& f = *lib.FormatOfRole(Role::Thumbnail);
  fixtures::Pattern pattern = lib.PatternOf(i, f);
  // The stored slot keeps 16 bits per pixel, so the pattern's colour takes the same loss and is
  // widened back before the comparison. Comparing against the raw pattern would fail on the
  // dropped low bits.
  auto expected = [&](int x, int y) { return loadertest::Widen565(fixtures::To565(pattern(x, y))); };
  int mismatches = 0;
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 50; ++x) {
      uint32_t got = PixelOf(pic, x, y), want = kBlack;
      int tolerance = 0;
      // The byte size selects the placement. 3108 is 42 * 37 * 2, and centring that in 50 x 41
      // gives (50 - 42) / 2 = 4 and (41 - 37) / 2 = 2. For 2520, which is 42 * 30 * 2, the top is
      // (41 - 30) / 2 = 5, rounded down. 4100 is 50 * 41 * 2 and needs no shift.
      switch (f.byteSize) {
        case 2520:  // 42 x 30 at (4, 5) on black
          if (x >= 4 && x < 46 && y >= 5 && y < 35) want = expected(x - 4, y - 5);
          break;
        case 3108:  // 42 x 37 at (4, 2) on black
          if (x >= 4 && x < 46 && y >= 2 && y < 39) want = expected(x - 4, y - 2);
          break;
        case 4100:  // the whole picture, its outermost ring black
          if (x > 0 && x < 49 && y > 0 && y < 40) want = expected(x, y);
          break;
        case 8192:  // one colour squeezed to 41 x 41 at (4, 0) on black
          if (x >= 4 && x < 45) {
            want = expected(0, 0);
            // Scaling may round a channel by one step. The black margins beside the square still
            // have to match exactly.
            tolerance = 1;
          }
          break;
        default:
          FAIL() << "no expectation for " << f.byteSize;
      }
      // The count goes up for every wrong pixel, but only the first five are printed, so a wholly
      // wrong picture doesn't flood the log with 2050 lines.
      if (!loadertest::Near(got, want, tolerance) && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected " << want;
    }
  }
  // Gives the full number of wrong pixels, including those past the five printed.
  EXPECT_EQ(mismatches, 0);
}

// Holds a function instead of a finished Generation, so the fixture data is built inside the
// running test and not while the suite is being registered.
struct GenerationCase {
  const char* label;
  fixtures::Generation (*generation)();
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GenerationCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const GenerationCase& g, std::ostream* os) { *os << g.label; }

class ThumbnailPixels : public LoaderTest, public ::testing::WithParamInterface<GenerationCase> {};

// Five photos at three per file need a second file, so the stage has to change files partway
// through.
TEST_P(ThumbnailPixels, EveryThumbnailMatchesItsPattern) {
  IpodLibrary lib(GetParam().generation(), 5, {.writeAllSlots = false, .photosPerFile = 3});
  lib.AddLibraryAlbum();
  Present(lib);
  Load();
  ASSERT_EQ(Module1::totalImages, 5);

  loader.CreateThumPics();

  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(Module1::CancelList);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  const loadertest::RecordingSink& sheet = loader.sink;
  // The text still says 1 at the end because the stage line is renewed only every twenty photos,
  // while the bar's value below follows each photo.
  EXPECT_EQ(sheet.stage, "Loading Thumbnails...   1 of 5");
  EXPECT_EQ(sheet.part, "Part 3 of 3");
  EXPECT_EQ(sheet.value, 5);
  EXPECT_EQ(sheet.maximum, 5);
}

// The label becomes the end of the test name, so it must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Generations, ThumbnailPixels,
                         ::testing::Values(GenerationCase{"photo", &fixtures::IpodPhoto},
                                           GenerationCase{"video", &fixtures::IpodVideo},
                                           GenerationCase{"nano", &fixtures::IpodNano},
                                           GenerationCase{"classic", &fixtures::IpodClassic}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoaderTest, ScaledThumbnailSizesFillTheirRectangles) {
  // One photo per size the stage squeezes, each of one colour.
  struct Size {
    // Each size is width * height * 2, for example 160 * 120 * 2 = 38400. The last two fields give
    // the columns the scaled picture should cover: left 4 and width 41 mean columns 4 to 44.
    int32_t bytes;
    int w, h;
    fixtures::SlotLayout layout;
    int left, width;
  } sizes[] = {{38400, 160, 120, fixtures::SlotLayout::RGB555LE, 0, 50},
               {12800, 80, 80, fixtures::SlotLayout::RGB565LE, 4, 41},
               {6160, 56, 55, fixtures::SlotLayout::RGB555LE, 4, 41}};
  fixtures::PhotoDatabaseWriter db;
  fixtures::IthmbFile file("F9_1.ithmb");
  std::vector<fixtures::Rgb> colours;
  for (int i = 0; i < 3; ++i) {
    fixtures::Rgb c = fixtures::SeedColour(static_cast<uint32_t>(i + 40));
    colours.push_back(c);
    fixtures::VariantRecord v;
    v.formatId = 9;
    v.byteSize = sizes[i].bytes;
    v.path = ":Thumbs:F9_1.ithmb";
    // All three slots go into one file, so each record must keep the offset Append returns for its
    // own slot.
    v.offset = file.Append(fixtures::EncodeSlot(sizes[i].layout, sizes[i].w, sizes[i].h, sizes[i].bytes,
                                                fixtures::SolidPattern(c)));
    fixtures::PhotoRecord p;
    p.id = i + 1;
    p.variants.push_back(v);
    db.photos.push_back(p);
  }
  // PresentDatabase is given only the database, so the slot file is written separately, at the
  // place that the record's colon path names below Photos. Both must be there before the stage
  // runs.
  PresentDatabase(db.Build());
  fixtures::WriteFile(folder + "/Photos/Thumbs/F9_1.ithmb", file.Bytes());
  Load();

  loader.CreateThumPics();

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(sizes[i].bytes);
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    const fw::Picture& pic = *Module1::aThumbnails(i);
    // The two layouts keep different numbers of green bits, five against six, so the same colour
    // widens to different values.
    uint32_t want = sizes[i].layout == fixtures::SlotLayout::RGB555LE ? loadertest::Widen555(fixtures::To555(colours[i]))
                                                                       : loadertest::Widen565(fixtures::To565(colours[i]));
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 50; ++x) {
        // Only columns are tested because all three pictures fill the full height of 41 rows.
        bool inside = x >= sizes[i].left && x < sizes[i].left + sizes[i].width;
        ASSERT_TRUE(loadertest::Near(PixelOf(pic, x, y), inside ? want : kBlack, inside ? 1 : 0)) << x << "," << y;
      }
  }
}

TEST_F(LoaderTest, MissingThumbnailFileLeavesThatPhotoWithoutPictureAndSaysSoOnce) {
  IpodLibrary lib(fixtures::IpodNano(), 4, {.writeAllSlots = false});
  lib.MoveThumbnailToMissingFile(2);
  Present(lib);
  Load();
  // Shows that Load accepted the path, with slashes in place of the record's colons, so the
  // failure below comes from the thumbnail stage.
  EXPECT_EQ(Module1::aThumbFile(2), "/Thumbs/F1031_99.ithmb");

  loader.CreateThumPics();

  // The message names the file without its leading slash and counts the photos that needed it,
  // here one.
  EXPECT_EQ(Messages(), std::vector<std::string>{ThumbnailLoader::kMissingThumbnails("Thumbs/F1031_99.ithmb", 1)});
  EXPECT_EQ(Module1::aThumbnails(2), nullptr);
  for (int i : {0, 1, 3}) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, MissingThumbsFolderIsToldOnceForAllItsPhotos) {
  IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false});
  Present(lib);
  Load();
  // Removed only after Load, so the database is read normally and the stage is the first to miss
  // the files.
  std::filesystem::remove_all(folder + "/Photos/Thumbs");

  loader.CreateThumPics();

  // One message covers the whole run: it names the first file missed and counts all five photos.
  EXPECT_EQ(Messages(), std::vector<std::string>{ThumbnailLoader::kMissingThumbnails("Thumbs/F1031_1.ithmb", 5)});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr);
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, SizesOutsideTheTableGiveNoPictureAndAreNotRead) {
  IpodLibrary lib(fixtures::IpodNano(), 3, {.writeAllSlots = false});
  Present(lib);
  Load();
  // Column 2 holds the slot's byte length, which also selects the placement. An unknown length
  // leaves a null thumbnail without any message, unlike a bad offset, which gives a black picture
  // and a message.
  Module1::aThumbInfo(0, 2) = 28800;
  Module1::aThumbInfo(1, 2) = 0;
  // A length the device would never write: reading it would mean 2 GB.
  Module1::aThumbInfo(2, 2) = 0x7FFFFFFF;

  loader.CreateThumPics();

  EXPECT_TRUE(Messages().empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr);
  EXPECT_FALSE(Module1::CancelList);
}

// One bad slot costs only its photo: it gets the plain filled picture, the
// failure is told once, and every later photo still gets its thumbnail.
struct BadSlot {
  const char* label;
  // The single message expected, although two photos fail.
  const char* message;
  // Spoils the slots of photos 1 and 3 (of 5), all in F1031_1.ithmb.
  std::function<void(const std::string& thumbs)> spoil;
};

void PrintTo(const BadSlot& b, std::ostream* os) { *os << b.label; }

class BadThumbnailSlot : public LoaderTest, public ::testing::WithParamInterface<BadSlot> {};

TEST_P(BadThumbnailSlot, CostsOnlyThatPhoto) {
  IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false});
  // Photos 1 and 3 in a file of their own, so that a bad file spoils only them.
  fixtures::VariantRecord* v1 = nullptr;
  // The paths are changed before Present, because Present writes the database from these records.
  // v1 only proves that a 3108-byte variant was found.
  for (int i : {1, 3})
    for (fixtures::VariantRecord& v : lib.db.photos[i].variants)
      if (v.byteSize == 3108) {
        v.path = ":Thumbs:F1031_7.ithmb";
        v1 = &v;
      }
  ASSERT_NE(v1, nullptr);
  Present(lib);
  const std::string thumbs = folder + "/Photos/Thumbs";
  // A byte-for-byte copy keeps the offsets of photos 1 and 3 valid in the new file. It has to
  // follow Present, which writes the original.
  std::filesystem::copy_file(thumbs + "/F1031_1.ithmb", thumbs + "/F1031_7.ithmb");
  Load();
  // Runs after Load because two of the cases overwrite offsets that Load has just filled in.
  GetParam().spoil(thumbs);

  loader.CreateThumPics();

  EXPECT_EQ(Messages(), std::vector<std::string>{GetParam().message});
  for (int i : {0, 2, 4}) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  for (int i : {1, 3}) {
    // Here a picture must exist and be black. A missing file would have left null instead.
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    EXPECT_EQ(PixelOf(*Module1::aThumbnails(i), 25, 20), kBlack);
  }
  EXPECT_FALSE(Module1::CancelList);
}

INSTANTIATE_TEST_SUITE_P(
    Spoils, BadThumbnailSlot,
    ::testing::Values(
        BadSlot{"PastTheEnd", "OutOfBounds in CreateThumbPics",
                [](const std::string&) {
                  // This offset is only 255 below the largest signed 32-bit number, so offset plus
                  // 3108 doesn't fit in 32 bits. An end-of-file check done in that width would
                  // wrap to a negative sum.
                  for (int i : {1, 3}) Module1::aThumbInfo(i, 1) = 0x7FFFFF00;
                }},
        BadSlot{"NegativeOffset", "OutOfBounds in CreateThumbPics",
                [](const std::string&) {
                  for (int i : {1, 3}) Module1::aThumbInfo(i, 1) = -4;
                }},
        BadSlot{"FolderInPlaceOfTheFile", "NilObject in CreateThumbPics",
                [](const std::string& thumbs) {
                  std::filesystem::remove(thumbs + "/F1031_7.ithmb");
                  // Something does exist at the path, so this isn't reported as a missing file.
                  // The failure comes from having no file to read.
                  std::filesystem::create_directory(thumbs + "/F1031_7.ithmb");
                }},
        // Opening a pipe with no writer would block for ever.
        BadSlot{"PipeInPlaceOfTheFile", "NilObject in CreateThumbPics",
                [](const std::string& thumbs) {
                  std::filesystem::remove(thumbs + "/F1031_7.ithmb");
                  ASSERT_EQ(::mkfifo((thumbs + "/F1031_7.ithmb").c_str(), 0600), 0);
                }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LoaderTest, MissingVolumeIsAMissingObject) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  Present(lib);
  Load();
  // No volume has this index, so the stage ends with one message, and photo 0 gets no picture at
  // all, not even the black one.
  Module1::currentiPod = 999;

  loader.CreateThumPics();
  EXPECT_EQ(Messages(), std::vector<std::string>{"NilObject in CreateThumbPics"});
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
}

TEST_F(LoaderTest, PathsLeavingThePhotosFolderAreRefused) {
  IpodLibrary lib(fixtures::IpodNano(), 6, {.writeAllSlots = false});
  Present(lib);
  Load();
  // A copy of the real thumbnail file outside Photos, and a link to it inside.
  std::filesystem::copy_file(folder + "/Photos/Thumbs/F1031_1.ithmb", folder + "/outside.ithmb");
  // The links lead to a real thumbnail file, so a path that was followed would produce a picture
  // and fail the test. With unreadable targets the test would pass for the wrong reason.
  std::filesystem::create_directory_symlink(folder, folder + "/Photos/Up");
  std::filesystem::create_symlink(folder + "/outside.ithmb", folder + "/Photos/Thumbs/link.ithmb");
  // One path per photo: climbing with dots, ending on a folder, an empty path part, a linked
  // folder, a linked file, and no leading slash.
  const char* hostile[] = {"/../outside.ithmb", "/Thumbs/..", "//F1031_1.ithmb", "/Up/outside.ithmb",
                           "/Thumbs/link.ithmb", "F1031_1.ithmb"};
  for (int i = 0; i < 6; ++i) Module1::aThumbFile(i) = hostile[i];

  loader.CreateThumPics();

  // Refused paths are told like missing files: one message with the first path and the count of
  // all six.
  EXPECT_EQ(Messages(), std::vector<std::string>{ThumbnailLoader::kMissingThumbnails("../outside.ithmb", 6)});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr) << hostile[i];
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, PhotosFolderLinkedOutsideTheVolumeIsRefused) {
  IpodLibrary lib(fixtures::IpodNano(), 3, {.writeAllSlots = false});
  Present(lib);
  Load();
  // The real folder moves out of the volume and a link to it takes its place.
  const std::string outside = runtime + "/elsewhere";
  // A rename works only within one file system, so the runtime folder and the volume folder must
  // share one.
  std::filesystem::rename(folder + "/Photos", outside);
  std::filesystem::create_directory_symlink(outside, folder + "/Photos");

  loader.CreateThumPics();

  // The refusal concerns the whole folder, so it is told once and not as a count of missing files.
  EXPECT_EQ(Messages(), std::vector<std::string>{ThumbnailLoader::kPhotosFolderRefused()});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr);
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, ThumbnailsSwitchedOffGivePhotoZeroABlackPicture) {
  IpodLibrary lib(fixtures::IpodNano(), 3, {.writeAllSlots = false});
  Present(lib);
  Load();
  Module1::loadThumbnails = false;

  loader.CreateThumPics();

  ASSERT_NE(Module1::aThumbnails(0), nullptr);
  EXPECT_EQ(Module1::aThumbnails(0)->Width(), 50);
  EXPECT_EQ(PixelOf(*Module1::aThumbnails(0), 20, 20), kBlack);
  EXPECT_EQ(Module1::aThumbnails(1), nullptr);
  EXPECT_EQ(Module1::aThumbnails(2), nullptr);
  // The bar stops at 2 for three photos here, while a full run ends on the photo count.
  EXPECT_EQ(loader.sink.value, 2);
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, CancelGivesTheRemainingPhotosOneSharedPlaceholder) {
  IpodLibrary lib(fixtures::IpodNano(), 6, {.writeAllSlots = false});
  Present(lib);
  Load();
  // Cancel pressed while photo 2 is drawn: seen at the top of photo 3.
  loader.onYield = [this] {
    // The bar's value is one ahead of the photo index, so 3 means photo 2 is in work. That photo
    // is still finished.
    if (loader.sink.value == 3) Module1::CancelList = true;
  };

  loader.CreateThumPics();

  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  ASSERT_NE(Module1::aThumbnails(3), nullptr);
  // Compares pointers, not pixels: the cancelled photos hold the very same Picture, so drawing
  // into one would change them all.
  EXPECT_EQ(Module1::aThumbnails(3), Module1::aThumbnails(4));
  EXPECT_EQ(Module1::aThumbnails(3), Module1::aThumbnails(5));
  EXPECT_EQ(PixelOf(*Module1::aThumbnails(3), 25, 20), kBlack);
  // The stage ends normally: the loader goes on to show the library.
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LoaderTest, DeviceLibraryWithNoPhotosStillClearsTheTemporaryFolder) {
  const std::string temp = fw::SpecialFolder::Temporary()->NativePath();
  fixtures::WriteFile(temp + "/old.ithmb", "x");
  // Load is never called, so there are no photos to fetch, yet the old file must still go.
  Module1::MobileDeviceFound = true;

  loader.CreateThumPics();
  EXPECT_FALSE(std::filesystem::exists(temp + "/old.ithmb"));
  EXPECT_FALSE(Module1::CancelList);
}

// A disk-mode load reads the iPod where it is: whatever stands where the
// temporary folder should be (a planted file, a foreign folder) costs it nothing.
TEST_F(LoaderTest, DiskModeLoadNeverTouchesTheTemporaryFolder) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  Present(lib);
  Load();
  fixtures::WriteFile(runtime + "/kestrova-photo", "planted");

  loader.CreateThumPics();

  EXPECT_TRUE(Messages().empty());
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  // The planted file must keep its content as well as its place.
  EXPECT_EQ(fixtures::ReadFile(runtime + "/kestrova-photo"), "planted");
}

TEST_F(LoaderTest, DeviceLibraryWithARefusedTemporaryFolderSaysWhyOnce) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  Present(lib);
  Load();
  // Marks the library as a device's, which makes the stage need the temporary folder. The
  // disk-mode test above meets the same planted file without complaint.
  Module1::MobileDeviceFound = true;
  fixtures::WriteFile(runtime + "/kestrova-photo", "planted");

  loader.CreateThumPics();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(runtime + "/kestrova-photo"), std::string::npos) << Messages()[0];
  // A second load is refused too, without telling it again.
  loader.CreateThumPics();
  // The same loader is used for both calls, so what it has already told must outlast a single run.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
}

TEST_F(LoaderTest, StageLineEveryTwentyPhotos) {
  IpodLibrary lib(fixtures::IpodNano(), 57, {.writeAllSlots = false});
  Present(lib);
  Load();
  std::vector<std::string> texts;
  // The hook runs at every yield, so only changes of text are kept. With 57 photos the line
  // changes at 1, 21 and 41, since the next step, 61, lies past the end.
  loader.onYield = [&] {
    std::string t = loader.sink.stage;
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  };

  loader.CreateThumPics();
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading Thumbnails...   1 of 57",
                                             "Loading Thumbnails...   21 of 57", "Loading Thumbnails...   41 of 57"}));
}

TEST_F(LoaderTest, DeleteThumbFilesTakesOnlyIthmbFiles) {
  const std::string temp = fw::SpecialFolder::Temporary()->NativePath();
  fixtures::WriteFile(temp + "/F1.ithmb", "x");
  // The extension is matched without regard to case, and only at the end of the name, so the .bak
  // file stays.
  fixtures::WriteFile(temp + "/F2.ITHMB", "x");
  fixtures::WriteFile(temp + "/F3.ithmb.bak", "x");
  fixtures::WriteFile(temp + "/Photo Database", "x");
  // A folder with a matching name stays too, because only files are deleted.
  std::filesystem::create_directory(temp + "/Dir.ithmb");

  loader.DeleteThumbFiles();

  EXPECT_FALSE(std::filesystem::exists(temp + "/F1.ithmb"));
  EXPECT_FALSE(std::filesystem::exists(temp + "/F2.ITHMB"));
  EXPECT_TRUE(std::filesystem::exists(temp + "/F3.ithmb.bak"));
  EXPECT_TRUE(std::filesystem::exists(temp + "/Photo Database"));
  EXPECT_TRUE(std::filesystem::is_directory(temp + "/Dir.ithmb"));
}

TEST_F(LoaderTest, DeviceLibraryFetchesEachFileOnceAndDeletesTheCopies) {
  IpodLibrary lib(fixtures::IpodNano(), 3, {.writeAllSlots = false});
  Present(lib);
  Load();
  Module1::MobileDeviceFound = true;
  const std::string source = folder + "/Photos";
  std::vector<std::string> asked;
  loader.onFetch = [&](const std::string& devicePath, const fw::FolderItem& local) {
    asked.push_back(devicePath + " -> " + local.Name());
    // Cutting the leading "/Photos" turns "/Photos/Thumbs/F1031_1.ithmb" into a path below the
    // source folder. copy_file throws if the target already exists, so fetching a file again while
    // its copy is still there would also show up.
    std::filesystem::copy_file(source + devicePath.substr(std::string("/Photos").size()), local.NativePath());
  };

  loader.CreateThumPics();

  // All three photos share this file, so one request must serve them all.
  EXPECT_EQ(asked, std::vector<std::string>{"/Photos/Thumbs/F1031_1.ithmb -> F1031_1.ithmb"});
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr);
    ExpectThumbnail(lib, i, *Module1::aThumbnails(i));
  }
  EXPECT_FALSE(std::filesystem::exists(fw::SpecialFolder::Temporary()->NativePath() + "/F1031_1.ithmb"));
  EXPECT_FALSE(Module1::CancelList);
}

TEST_F(LoaderTest, DeviceLibraryWithoutReachableDeviceGivesNoThumbnails) {
  IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
  Present(lib);
  Load();
  MobileDevice::connected = true;

  loader.CreateThumPics();
  // The flag is static, so it is put back before any check can end the test early and leave it set
  // for later tests.
  MobileDevice::connected = false;

  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
  EXPECT_EQ(Module1::aThumbnails(1), nullptr);
  // Every photo tried the fetch again, and the text stays until the next count.
  EXPECT_EQ(loader.sink.stage, "Fetching Thumbnail File...   ");
}

}  // namespace

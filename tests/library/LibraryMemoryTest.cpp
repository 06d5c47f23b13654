// A library the machine has not the memory for is refused before its tables
// are made, by both readers, with a message that says how much it needs and
// how much is free; a library that fits, or fits without its thumbnails when
// those are off, is read.
#include "library/LibraryMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "framework/core/FolderItem.h"
#include "framework/core/System.h"
#include "framework/core/TestHooks.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "tests/fixtures/PhotosSqliteWriter.h"

namespace {

using loadertest::LoaderTest;

constexpr int kPhotos = 200;

class LibraryMemoryTest : public LoaderTest {
 protected:
  void TearDown() override {
    fw::testing::PretendAvailableMemory(-1);
    LoaderTest::TearDown();
  }

  // Reads a library of kPhotos in the reader's way; the messages it told.
  std::vector<std::string> ReadWith(bool sqlite) {
    if (!sqlite) {
      fixtures::IpodLibrary lib(fixtures::IpodNano(), kPhotos, {.writeAllSlots = false});
      lib.AddLibraryAlbum();
      Present(lib);
      Load();
      return Messages();
    }
    fixtures::PhotosSqliteWriter lib(fixtures::PhotosSystem::Later);
    for (int i = 0; i < kPhotos; ++i) {
      fixtures::PhotosAsset a;
      a.uuid = fixtures::PhotosSqliteWriter::Uuid(static_cast<uint32_t>(i));
      lib.assets.push_back(a);
    }
    const std::string path = folder + "/Photos.sqlite";
    lib.Write(path);
    loadertest::RecordingSink sink;
    SQLPhotoLibraryReader reader(sink);
    fw::FolderItem file(path);
    reader.Read(&file, nullptr);
    return sink.messages;
  }
};

TEST_F(LibraryMemoryTest, BothReadersRefuseALibraryThatWillNotFitBeforeMakingItsTables) {
  const int64_t withThumbnails = LibraryMemory::BytesFor(kPhotos, true);
  const int64_t without = LibraryMemory::BytesFor(kPhotos, false);
  struct Case {
    const char* what;
    int64_t free;
    bool thumbnails;
    bool read;
  };
  const Case cases[] = {
      {"room for all of it", withThumbnails, true, true},
      {"a byte short", withThumbnails - 1, true, false},
      {"room without thumbnails, which are off", without, false, true},
      {"short even without thumbnails", without - 1, false, false},
  };
  for (bool sqlite : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sqlite ? "Photos.sqlite: " : "Photo Database: ") + c.what);
      Module1::ResetToStartValues();
      Module1::DimensionImageArrays(-1);
      loader.sink.messages.clear();
      Module1::loadThumbnails = c.thumbnails;
      fw::testing::PretendAvailableMemory(c.free);

      const std::vector<std::string> messages = ReadWith(sqlite);

      if (c.read) {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_FALSE(Module1::CancelList);
        EXPECT_EQ(Module1::aImageName.Count(), kPhotos);
        continue;
      }
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], LibraryMemory::kTooLarge(kPhotos, c.thumbnails ? withThumbnails : without, c.free,
                                                      c.thumbnails));
      EXPECT_TRUE(Module1::CancelList);
      EXPECT_EQ(Module1::aImageName.Count(), 0) << "the tables were made";
    }
  }
}

// The library shown now is let go before the next is built: its memory counts as free.
TEST_F(LibraryMemoryTest, TheLibraryShownNowCountsAsFree) {
  Module1::DimensionImageArrays(kPhotos - 1);
  fw::testing::PretendAvailableMemory(0);
  std::string why;
  EXPECT_TRUE(LibraryMemory::Fits(kPhotos, why));
  EXPECT_FALSE(LibraryMemory::Fits(kPhotos + 1, why));
}

TEST(LibraryMemoryTextTest, TheMessageSaysWhatItNeedsWhatIsFreeAndWhatHelps) {
  EXPECT_EQ(LibraryMemory::kTooLarge(400000, 3960000000, 2100000000, true),
            "This photo library of 400000 photos needs about 4.0 GB of memory, but only 2.1 GB are free, so it was "
            "not loaded. With \"Load iPod Thumbnails\" switched off in the settings it takes about 600 MB.");
  EXPECT_EQ(LibraryMemory::kTooLarge(400000, 600000000, 300000000, false),
            "This photo library of 400000 photos needs about 600 MB of memory, but only 300 MB are free, so it was "
            "not loaded. Close other programs to free memory, then refresh.");
}

}  // namespace

// A copy run end to end into a temporary destination: which photos are
// written where and under which names, what each file holds, what is kept,
// skipped, numbered or refused, and how a cancel and the sink see the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/CopyRun.h"
#include "export/ExportedPhotoFile.h"
#include "export/TemporaryFetchFile.h"
#include "framework/core/Date.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "tests/common/FnThread.h"
#include "tests/export/ExportFixture.h"

namespace {

using exporttest::ExportVolume;
using exporttest::GlobalsGuard;
using exporttest::Near;
namespace fs = std::filesystem;

class RecordingSink : public CopyRunSink {
 public:
  std::vector<std::pair<int32_t, int32_t>> calls;
  std::function<void(int32_t)> onStart;
  void PhotoStarted(int32_t counter, int32_t total) override {
    calls.emplace_back(counter, total);
    if (onStart) onStart(counter);
  }
};

// Photo i's screen: 176 x 132 in the 46464-byte layout, its top two rows
// padding (black), the rest the photo's own colour.
fixtures::Pattern PaddedColour(int photo) {
  return [photo](int, int y) { return y < 2 ? fixtures::Rgb{0, 0, 0} : fixtures::SeedColour(photo); };
}

// The first value of a JPEG file's first quantization table.
int FirstQuantizer(const std::string& jpeg) {
  const size_t at = jpeg.find("\xFF\xDB");
  if (at == std::string::npos || at + 6 >= jpeg.size()) return -1;
  const auto precision = static_cast<uint8_t>(jpeg[at + 4]) >> 4;
  const auto first = static_cast<uint8_t>(jpeg[at + 5]);
  return precision == 0 ? first : (first << 8) | static_cast<uint8_t>(jpeg[at + 6]);
}

int64_t ModificationTime(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

class CopyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::jpegQualityValue = 90;
    Module1::previewPic = std::make_shared<fw::Picture>(8, 8);
    preview = Module1::previewPic;
  }

  // Photos 0 .. n - 1 with padded screens of their own colours.
  void ScreenPhotos(int n) {
    vol.SizePhotos(n);
    for (int i = 0; i < n; ++i) vol.PutScreen(i, exporttest::Screen46464(2), PaddedColour(i));
  }
  // One album of photos 0 .. n - 1, every position checked.
  static void OneAlbum(ExportVolume& v, int n) {
    std::vector<int> all;
    for (int i = 0; i < n; ++i) all.push_back(i);
    v.SizeAlbums({{"Photo Library", all}});
    for (int i = 0; i < n; ++i) ExportVolume::Check(0, i);
  }

  fw::Ref<fw::FolderItem> Dest() const { return std::make_shared<fw::FolderItem>(vol.dest); }
  std::string Out(const std::string& rel) const { return vol.dest + "/" + rel; }

  // Every entry below dest, relative, sorted; folders end in "/".
  std::vector<std::string> Entries(const std::string& folder = "") const {
    std::vector<std::string> names;
    const std::string base = folder.empty() ? vol.dest : folder;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      std::string rel = fs::relative(e.path(), base).string();
      if (e.is_directory() && !e.is_symlink()) rel += "/";
      names.push_back(rel);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The written JPEG shows photo at the cropped screen size.
  void ExpectPhoto(const std::string& rel, int photo, int width = 176, int height = 130) const {
    SCOPED_TRACE(rel);
    auto pic = fw::Picture::Open(fw::FolderItem(Out(rel)));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), width);
    EXPECT_EQ(pic->Height(), height);
    // The padding rows are gone: the top row is the photo's colour.
    EXPECT_TRUE(Near(pic->RGBSurface().Pixel(width / 2, 0), fixtures::SeedColour(photo), 14));
    EXPECT_TRUE(Near(pic->RGBSurface().Pixel(width / 2, height / 2), fixtures::SeedColour(photo), 14));
  }

  GlobalsGuard guard;
  ExportVolume vol;
  RecordingSink sink;
  fw::Ref<fw::Picture> preview;
};

TEST_F(CopyRunTest, WritesTheCheckedPhotosOfTheSelectedAlbumsIntoTheirFolders) {
  struct Case {
    int folderType;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {1, {"Photo Library/", "Photo Library/IMG_0.jpg", "Photo Library/IMG_2.jpg", "Trip/", "Trip/IMG_1.jpg"}},
      {0, {"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderType);
    fixtures::RemoveTree(vol.dest);
    fs::create_directories(vol.dest);
    ScreenPhotos(3);
    vol.SizeAlbums({{"Photo Library", {0, 1, 2}}, {"Trip", {1, 2}}, {"Not selected", {0, 1}}});
    ExportVolume::Check(0, 0);
    ExportVolume::Check(0, 2);
    ExportVolume::Check(1, 0);
    // Checked positions of an album that is not selected are left alone.
    Module1::isSelected(2, 1) = true;
    Module1::CopyDestFolderType = c.folderType;
    sink.calls.clear();

    CopyRun run(Dest(), &sink);
    run.CopyAll(3);
    EXPECT_EQ(Entries(), c.entries);
    const std::string prefix = c.folderType == 1 ? "Photo Library/" : "";
    ExpectPhoto(prefix + "IMG_0.jpg", 0);
    ExpectPhoto(prefix + "IMG_2.jpg", 2);
    ExpectPhoto((c.folderType == 1 ? "Trip/" : "") + std::string("IMG_1.jpg"), 1);
    EXPECT_EQ(run.Count(SaveOutcome::Written), 3);
    EXPECT_EQ(run.Counter(), 3);
    EXPECT_EQ(sink.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(run.Summary(), "");
    EXPECT_EQ(Module1::previewPic, preview);
  }
}

TEST_F(CopyRunTest, NamesFilesByTheirCleanedPhotoNames) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Sun/set", "Sun_set.jpg"}, {".hidden", "_hidden.jpg"}, {"a:b?", "a_b_.jpg"}, {"con", "con.jpg"}};
  ScreenPhotos(static_cast<int>(names.size()));
  OneAlbum(vol, static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) Module1::aImageName(i) = names[i].first;
  Module1::ChangeCharsForPC = true;
  CopyRun run(Dest());
  run.CopyAll(static_cast<int32_t>(names.size()));
  std::vector<std::string> want;
  for (const auto& n : names) want.push_back(n.second);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Entries(), want);
  for (size_t i = 0; i < names.size(); ++i) ExpectPhoto(names[i].second, static_cast<int>(i));
}

TEST_F(CopyRunTest, EncodesAtTheChosenQuality) {
  const std::pair<int, int> cases[] = {{25, 32}, {50, 16}, {100, 1}};
  for (auto [quality, quantizer] : cases) {
    SCOPED_TRACE(quality);
    fixtures::RemoveTree(Out("IMG_0.jpg"));
    ScreenPhotos(1);
    OneAlbum(vol, 1);
    Module1::jpegQualityValue = quality;
    CopyRun run(Dest());
    run.CopyAll(1);
    EXPECT_EQ(FirstQuantizer(fixtures::ReadFile(Out("IMG_0.jpg"))), quantizer);
  }
}

TEST_F(CopyRunTest, KeepsOrReplacesAFileOfTheSameNameAsTheSettingSays) {
  for (bool copyOver : {false, true}) {
    SCOPED_TRACE(copyOver);
    ScreenPhotos(2);
    OneAlbum(vol, 2);
    fixtures::WriteFile(Out("IMG_0.jpg"), "the user's own file");
    fixtures::RemoveTree(Out("IMG_1.jpg"));
    Module1::CopyOverOrig = copyOver;
    CopyRun run(Dest());
    run.CopyAll(2);
    ExpectPhoto("IMG_1.jpg", 1);
    if (copyOver) {
      ExpectPhoto("IMG_0.jpg", 0);
      EXPECT_EQ(run.Count(SaveOutcome::Written), 2);
      EXPECT_EQ(run.Summary(), "");
    } else {
      EXPECT_EQ(fixtures::ReadFile(Out("IMG_0.jpg")), "the user's own file");
      EXPECT_EQ(run.Count(SaveOutcome::FileWasThere), 1);
      EXPECT_EQ(run.Count(SaveOutcome::Written), 1);
      EXPECT_NE(run.Summary().find("1 photo was skipped: a file of the same name was already there"), std::string::npos)
          << run.Summary();
    }
    // Nothing half-written is left beside them.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"IMG_0.jpg", "IMG_1.jpg"}));
  }
}

TEST_F(CopyRunTest, DatesEachFileByThePhotosDate) {
  for (bool digitized : {false, true}) {
    SCOPED_TRACE(digitized);
    fixtures::RemoveTree(Out("IMG_1.jpg"));
    ScreenPhotos(2);
    vol.SizeAlbums({{"Photo Library", {0, 1}}});
    ExportVolume::Check(0, 1);
    Module1::useDigiDate = digitized;
    CopyRun run(Dest());
    run.CopyAll(1);
    EXPECT_EQ(ModificationTime(Out("IMG_1.jpg")), ExportedPhotoFile::PhotoDate(1, digitized).ToUnixTime());
    EXPECT_NE(ExportedPhotoFile::PhotoDate(1, true).ToUnixTime(), ExportedPhotoFile::PhotoDate(1, false).ToUnixTime());
  }
}

TEST_F(CopyRunTest, CopiesAnOriginalByteForByteUnderItsOwnCleanedName) {
  ScreenPhotos(1);
  OneAlbum(vol, 1);
  const std::string original = std::string("not decoded, copied as it is\0\xFF\xD8", 32);
  vol.PutOriginal(0, "Full Resolution:2006:IMG(1).JPG", original);
  Module1::ChangeCharsForPC = true;
  Module1::useDigiDate = true;
  // The photo's JPEG name is taken: the original is judged by its own name.
  fixtures::WriteFile(Out("IMG_0.jpg"), "mine");
  CopyRun run(Dest());
  run.CopyAll(1);
  EXPECT_EQ(fixtures::ReadFile(Out("IMG_1_.JPG")), original);
  EXPECT_EQ(fixtures::ReadFile(Out("IMG_0.jpg")), "mine");
  EXPECT_EQ(ModificationTime(Out("IMG_1_.JPG")), ExportedPhotoFile::PhotoDate(0, true).ToUnixTime());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMG_0.jpg", "IMG_1_.JPG"}));
  EXPECT_EQ(run.Count(SaveOutcome::Written), 1);
  EXPECT_EQ(run.Summary(), "");

  // A file of the original's own name is kept.
  fixtures::WriteFile(Out("IMG_1_.JPG"), "kept");
  CopyRun again(Dest());
  again.CopyAll(1);
  EXPECT_EQ(fixtures::ReadFile(Out("IMG_1_.JPG")), "kept");
  EXPECT_EQ(again.Count(SaveOutcome::FileWasThere), 1);
}

// Without "Use Digitized Date" an original gets no date of its own: it keeps
// the date of its file on the iPod, as the copy of the desktop the program
// was made for did, never the time of the copy.
TEST_F(CopyRunTest, AnOriginalKeepsTheDateOfItsFileUnlessTheDigitizedDateIsAsked) {
  ScreenPhotos(1);
  OneAlbum(vol, 1);
  vol.PutOriginal(0, "Full Resolution:2006:IMG_0001.JPG", "original bytes");
  const fw::Date onTheiPod(3220000000.0);  // 2006-01-13
  ASSERT_TRUE(fw::FolderItem(vol.photos + "/Full Resolution/2006/IMG_0001.JPG").SetModificationDate(onTheiPod));
  for (bool digitized : {false, true}) {
    SCOPED_TRACE(digitized);
    fixtures::RemoveTree(Out("IMG_0001.JPG"));
    Module1::useDigiDate = digitized;
    CopyRun run(Dest());
    run.CopyAll(1);
    const int64_t want = digitized ? ExportedPhotoFile::PhotoDate(0, true).ToUnixTime() : onTheiPod.ToUnixTime();
    EXPECT_EQ(ModificationTime(Out("IMG_0001.JPG")), want);
  }
}

TEST_F(CopyRunTest, AnOriginalMissingFromTheVolumeLetsTheOtherVersionsDecide) {
  ScreenPhotos(2);
  OneAlbum(vol, 2);
  Module1::aFullResFile(0) = ":Full Resolution:2006:IMG_9.JPG";
  // Photo 1 has a TV version besides its screen: the TV version is written.
  vol.PutTV(1, exporttest::TVInterlaced(), exporttest::Quadrants(720, 480));
  CopyRun run(Dest());
  run.CopyAll(2);
  ExpectPhoto("IMG_0.jpg", 0);
  auto tv = fw::Picture::Open(fw::FolderItem(Out("IMG_1.jpg")));
  ASSERT_TRUE(tv);
  EXPECT_EQ(tv->Width(), 656);
  EXPECT_EQ(tv->Height(), 480);
  EXPECT_TRUE(exporttest::ShowsQuadrants(*tv, 20));
}

TEST_F(CopyRunTest, PhotosWithoutAVersionToSaveAreSkippedAndCounted) {
  ScreenPhotos(3);
  OneAlbum(vol, 3);
  // Below the smallest screen size: no version at all.
  Module1::aFullScrInfo(1, 2) = 46463;
  // A screen file gone from the volume: not read.
  Module1::aFullScrFile(2) = ":Thumbs:F9999_1.ithmb";
  CopyRun run(Dest());
  run.CopyAll(3);
  EXPECT_EQ(Entries(), std::vector<std::string>{"IMG_0.jpg"});
  EXPECT_EQ(run.Count(SaveOutcome::NoVersion), 1);
  EXPECT_EQ(run.Count(SaveOutcome::NotRead), 1);
  const std::string summary = run.Summary();
  EXPECT_NE(summary.find("1 photo was skipped: the device keeps no version of them that can be saved."),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("1 photo was skipped: they could not be read from the device."), std::string::npos)
      << summary;
}

TEST_F(CopyRunTest, AHighResolutionLibraryOnADiskModeVolumeWritesNothing) {
  ScreenPhotos(3);
  OneAlbum(vol, 3);
  // Photo 0's screen format makes the library a high-resolution one; its file is on the volume.
  vol.PutBytes(Module1::aFullScrInfo, Module1::aFullScrFile, 0, "F4005_1.ithmb",
               exporttest::SolidJpeg(40, 30, {1, 2, 3}), {fixtures::SlotLayout::RGB565LE, 0, 0, 0, 4005}, '/');
  CopyRun run(Dest());
  run.CopyAll(3);
  EXPECT_EQ(Entries(), std::vector<std::string>());
  EXPECT_EQ(run.Count(SaveOutcome::NotRead), 3);
  EXPECT_NE(run.Summary().find("3 photos were skipped: they could not be read from the device."), std::string::npos)
      << run.Summary();
  EXPECT_EQ(Module1::previewPic, preview);
}

TEST_F(CopyRunTest, PhotosNamedAlikeGetNumberedNames) {
  ScreenPhotos(3);
  OneAlbum(vol, 3);
  Module1::aImageName(0) = "IMG";
  Module1::aImageName(1) = "IMG";
  Module1::aImageName(2) = "img";  // the destination may not tell case apart
  CopyRun run(Dest());
  run.CopyAll(3);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMG 2.jpg", "IMG.jpg", "img 3.jpg"}));
  ExpectPhoto("IMG.jpg", 0);
  ExpectPhoto("IMG 2.jpg", 1);
  ExpectPhoto("img 3.jpg", 2);
  EXPECT_EQ(run.Count(SaveOutcome::Written), 1);
  EXPECT_EQ(run.Count(SaveOutcome::WrittenNumbered), 2);
  EXPECT_NE(run.Summary().find("2 photos were saved under a numbered name"), std::string::npos) << run.Summary();
}

TEST_F(CopyRunTest, APhotoCheckedInTwoAlbumsIsWrittenOncePerFolder) {
  struct Case {
    int folderType;
    std::vector<std::string> entries;
    int written, already;
  };
  const Case cases[] = {
      {0, {"IMG_0.jpg", "IMG_1.jpg"}, 2, 1},
      {1, {"Photo Library/", "Photo Library/IMG_0.jpg", "Photo Library/IMG_1.jpg", "Trip/", "Trip/IMG_1.jpg"}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderType);
    fixtures::RemoveTree(vol.dest);
    fs::create_directories(vol.dest);
    ScreenPhotos(2);
    vol.SizeAlbums({{"Photo Library", {0, 1}}, {"Trip", {1}}});
    ExportVolume::Check(0, 0);
    ExportVolume::Check(0, 1);
    ExportVolume::Check(1, 0);
    Module1::CopyDestFolderType = c.folderType;
    CopyRun run(Dest());
    run.CopyAll(3);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(run.Count(SaveOutcome::Written), c.written);
    EXPECT_EQ(run.Count(SaveOutcome::AlreadyWritten), c.already);
    EXPECT_EQ(run.Count(SaveOutcome::WrittenNumbered), 0);
    EXPECT_EQ(run.Summary(), "");
  }
}

// A name is taken by a photo only once it was written: one kept out by a
// file already there is kept out again at its second position, and is not
// taken for written.
TEST_F(CopyRunTest, APhotoKeptOutByAFileIsNotCountedAsWritten) {
  ScreenPhotos(2);
  vol.SizeAlbums({{"Photo Library", {0, 1}}, {"Trip", {0}}});
  ExportVolume::Check(0, 0);
  ExportVolume::Check(0, 1);
  ExportVolume::Check(1, 0);
  Module1::CopyDestFolderType = 0;
  Module1::CopyOverOrig = false;
  fixtures::WriteFile(Out("IMG_0.jpg"), "the user's own file");
  CopyRun run(Dest());
  run.CopyAll(3);
  EXPECT_EQ(fixtures::ReadFile(Out("IMG_0.jpg")), "the user's own file");
  EXPECT_EQ(run.Count(SaveOutcome::FileWasThere), 2);
  EXPECT_EQ(run.Count(SaveOutcome::AlreadyWritten), 0);
  EXPECT_EQ(run.Count(SaveOutcome::Written), 1);
}

TEST_F(CopyRunTest, NothingIsWrittenOutsideTheChosenFolder) {
  for (bool original : {false, true}) {
    SCOPED_TRACE(original);
    fixtures::RemoveTree(vol.dest);
    fixtures::RemoveTree(vol.root + "/outside");
    fs::create_directories(vol.dest);
    fs::create_directories(vol.root + "/outside");
    ScreenPhotos(2);
    if (original) vol.PutOriginal(1, "Full Resolution:IMG_1.JPG", "original bytes");
    vol.SizeAlbums({{"Photo Library", {0}}, {"Trip", {1}}});
    ExportVolume::Check(0, 0);
    ExportVolume::Check(1, 0);
    Module1::CopyDestFolderType = 1;
    // The album's folder is already there, as a link out of the destination.
    fs::create_directory_symlink(vol.root + "/outside", vol.dest + "/Trip");
    CopyRun run(Dest());
    run.CopyAll(2);
    ExpectPhoto("Photo Library/IMG_0.jpg", 0);
    EXPECT_EQ(Entries(vol.root + "/outside"), std::vector<std::string>());
    EXPECT_EQ(run.Count(SaveOutcome::OutsideFolder), 1);
    EXPECT_NE(run.Summary().find("1 photo was skipped: their album's folder leads outside the chosen folder."),
              std::string::npos)
        << run.Summary();
  }
}

TEST_F(CopyRunTest, AFileThatLinksOutOfTheFolderIsNotWrittenThrough) {
  ScreenPhotos(1);
  OneAlbum(vol, 1);
  fixtures::WriteFile(vol.root + "/outside/victim.jpg", "not ours");
  fs::create_symlink(vol.root + "/outside/victim.jpg", Out("IMG_0.jpg"));
  Module1::CopyOverOrig = true;
  CopyRun run(Dest());
  run.CopyAll(1);
  EXPECT_EQ(fixtures::ReadFile(vol.root + "/outside/victim.jpg"), "not ours");
  // The link itself is what gets replaced: the photo is a file of its own.
  EXPECT_EQ(run.Count(SaveOutcome::Written), 1);
  EXPECT_FALSE(fs::is_symlink(Out("IMG_0.jpg")));
  EXPECT_TRUE(fs::is_regular_file(Out("IMG_0.jpg")));
}

TEST_F(CopyRunTest, ACancelStopsTheRunAfterThePhotoUnderWay) {
  ScreenPhotos(3);
  OneAlbum(vol, 3);
  sink.onStart = [](int32_t counter) {
    if (counter == 2) Module1::CancelList = true;
  };
  CopyRun run(Dest(), &sink);
  run.CopyAll(3);
  EXPECT_EQ(run.Counter(), 2);
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 3}}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"IMG_0.jpg", "IMG_1.jpg"}));
}

TEST_F(CopyRunTest, ScreensComeThroughTheDeviceToolOnTheCopyThread) {
  ScreenPhotos(2);
  OneAlbum(vol, 2);
  auto tool = exporttest::InstallTool();
  tool->files["/Photos/Thumbs/F1019_1.ithmb"] = vol.Bytes("F1019_1.ithmb");
  fs::remove(vol.photos + "/Thumbs/F1019_1.ithmb");
  CopyRun run(Dest(), &sink);
  auto thread = std::make_shared<FnThread>([&] { run.CopyAll(2); });
  thread->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(10000));
  ExpectPhoto("IMG_0.jpg", 0);
  ExpectPhoto("IMG_1.jpg", 1);
  ASSERT_EQ(tool->requests.size(), 2u);
  const std::string temporary = fw::SpecialFolder::Temporary()->NativePath();
  for (const auto& r : tool->requests) {
    EXPECT_EQ(r.command, "getPart");
    EXPECT_EQ(r.remote, "/Photos/Thumbs/F1019_1.ithmb");
    EXPECT_EQ(r.local.rfind(temporary + "/Kva_Temp_Buffer_Copy_Item-", 0), 0u) << r.local;
  }
  EXPECT_EQ(exporttest::TemporaryFilesStartingWith(TemporaryFetchFile::kPrefix), std::vector<std::string>());
  EXPECT_EQ(run.Summary(), "");
}

TEST_F(CopyRunTest, AnIOSLibrarysPhotoFileIsCopiedAsTheDeviceKeepsIt) {
  vol.SizePhotos(1);
  OneAlbum(vol, 1);
  Module1::aFullScrInfo(0, 0) = 4005;
  Module1::aFullScrInfo(0, 2) = 1000;
  Module1::aFullScrFile(0) = "/DCIM/100APPLE/IMG_0001.JPG";
  auto tool = exporttest::InstallTool();
  MobileDevice::PhotoLibraryIsSQL = true;
  exporttest::WriteLibraryCopy(true);
  const std::string file = exporttest::SolidJpeg(40, 30, {50, 160, 90});
  tool->files["/DCIM/100APPLE/IMG_0001.JPG"] = file;
  CopyRun run(Dest());
  auto thread = std::make_shared<FnThread>([&] { run.CopyAll(1); });
  thread->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(10000));
  EXPECT_EQ(fixtures::ReadFile(Out("IMG_0.jpg")), file);
  EXPECT_EQ(ModificationTime(Out("IMG_0.jpg")), ExportedPhotoFile::PhotoDate(0, false).ToUnixTime());
  EXPECT_EQ(exporttest::TemporaryFilesStartingWith(TemporaryFetchFile::kPrefix), std::vector<std::string>());
  EXPECT_EQ(Module1::previewPic, preview);
}

}  // namespace

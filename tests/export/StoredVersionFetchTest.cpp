// Fetching one stored version of a photo: the version choice, the screen
// decoders by size, every version from a disk-mode volume, damaged and
// hostile records and files, and the device tool's requests, replies,
// time limit, cancel and turn-taking.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "export/StoredVersionFetch.h"
#include "export/TemporaryFetchFile.h"
#include "framework/core/MemoryBlock.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "tests/common/FnThread.h"
#include "tests/export/ExportFixture.h"

namespace {

using exporttest::ExportVolume;
using exporttest::FakeTool;
using exporttest::GlobalsGuard;
using exporttest::Near;
using exporttest::Quadrants;
using exporttest::ShowsQuadrants;
using exporttest::Slot;
using fixtures::SlotLayout;
namespace fs = std::filesystem;

// Uses the steady clock, so a change of the system time cannot upset the limits checked below. The
// cast drops fractions: 99.9 ms counts as 99.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Names the kind, so that a failed comparison prints text and not a bare number. EXPECT_EQ
// compares two const char* values by address; that works because equal kinds come out of the same
// return statement with the same literal.
const char* KindName(StoredVersionKind k) {
  switch (k) {
    case StoredVersionKind::None: return "None";
    case StoredVersionKind::TVOutput: return "TVOutput";
    case StoredVersionKind::Screen: return "Screen";
    case StoredVersionKind::HighResolution: return "HighResolution";
    case StoredVersionKind::FullResolution: return "FullResolution";
  }
  return "?";
}

// The members are built in the order written and destroyed in reverse, so fetch goes first, then
// the volume, and guard last. Keep that order when adding a member that depends on another.
class StoredVersionFetchTest : public ::testing::Test {
 protected:
  GlobalsGuard guard;
  ExportVolume vol;
  StoredVersionFetch fetch;
};

// --- The version choice ---------------------------------------------------------

TEST_F(StoredVersionFetchTest, ChoosesTheFirstPresentVersionOfThatName) {
  // One row of the table: the two format ids and the original's path are written into photo 0's
  // record, then name is looked up. An id of 0 or an empty path stands for an absent version.
  struct Case {
    int32_t tvFormat, screenFormat;
    const char* fullRes;
    const char* name;
    StoredVersionKind want;
  };
  // Names match whatever their case but must match whole: "TV output " with a trailing space gives
  // None. The iPod Screen and High Resolution rows fill the same format cell, with 1024 and 4005,
  // so it is the id in that cell that tells the two kinds apart.
  const Case cases[] = {
      {1019, 1024, ":Full Resolution:a.JPG", "TV output", StoredVersionKind::TVOutput},
      {1019, 1024, "", "tv OUTPUT", StoredVersionKind::TVOutput},
      // An absent TV version: no later test takes its name either.
      {0, 1024, ":Full Resolution:a.JPG", "TV output", StoredVersionKind::None},
      {0, 1024, "", "iPod Screen", StoredVersionKind::Screen},
      {1019, 1024, "", "IPOD SCREEN", StoredVersionKind::Screen},
      {1019, 0, "", "iPod Screen", StoredVersionKind::None},
      {0, 4005, "", "High Resolution", StoredVersionKind::HighResolution},
      {0, 4005, "", "high resolution", StoredVersionKind::HighResolution},
      {0, 0, "", "High Resolution", StoredVersionKind::None},
      {0, 0, ":Full Resolution:a.JPG", "Full Resolution", StoredVersionKind::FullResolution},
      {0, 0, ":Full Resolution:a.JPG", "FULL resolution", StoredVersionKind::FullResolution},
      {1019, 1024, "", "Full Resolution", StoredVersionKind::None},
      {1019, 1024, ":Full Resolution:a.JPG", "", StoredVersionKind::None},
      {1019, 1024, ":Full Resolution:a.JPG", "Thumbnail", StoredVersionKind::None},
      {1019, 1024, ":Full Resolution:a.JPG", "TV output ", StoredVersionKind::None},
  };
  // The table has a single row, so photo 0 is the only valid index and each case overwrites the
  // same three cells.
  vol.SizePhotos(1);
  for (const Case& c : cases) {
    Module1::aVideoInfo(0, 0) = c.tvFormat;
    Module1::aFullScrInfo(0, 0) = c.screenFormat;
    Module1::aFullResFile(0) = c.fullRes;
    EXPECT_EQ(KindName(StoredVersionFetch::ChooseVersion(0, c.name)), KindName(c.want))
        << "\"" << c.name << "\" tv " << c.tvFormat << " screen " << c.screenFormat << " full \"" << c.fullRes << "\"";
  }
  // A photo outside the table has no version at all.
  Module1::aVideoInfo(0, 0) = 1019;
  // Index 1 is one past the only row and -1 lies below it. Row 0 has a TV format at this point, so
  // None here comes from the index and not from an empty record.
  EXPECT_EQ(StoredVersionFetch::ChooseVersion(1, "TV output"), StoredVersionKind::None);
  EXPECT_EQ(StoredVersionFetch::ChooseVersion(-1, "TV output"), StoredVersionKind::None);
}

// --- The screen decoders ------------------------------------------------------

TEST_F(StoredVersionFetchTest, DecodesEveryScreenSizeAtItsSizeAndByteOrder) {
  // The byte size picks the decoder. The format id matters where two pictures share a size: 153600
  // bytes are 320 by 240 with id 0 but 240 by 320 with id 1083.
  struct Case {
    int32_t byteSize, formatId;
    SlotLayout layout;
    int width, height;
  };
  // Each size is width times height times bytes per pixel: 640 * 480 * 2 = 614400, while the
  // 32-bit row needs 320 * 240 * 4 = 307200. A new row must keep this sum, as the slot is encoded
  // to exactly byteSize.
  const Case cases[] = {
      {614400, 0, SlotLayout::RGB555LE, 640, 480},      {524288, 0, SlotLayout::RGB565LE, 512, 512},
      {307200, 0, SlotLayout::BGRX32, 320, 240},        {153600, 0, SlotLayout::RGB565LE, 320, 240},
      {153600, 1083, SlotLayout::RGB565LE, 240, 320},   {77440, 0, SlotLayout::RGB565BETurned, 220, 176},
      {46464, 0, SlotLayout::RGB565BE, 176, 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byteSize);
    fw::MemoryBlock block = fw::MemoryBlock::FromString(
        fixtures::EncodeSlot(c.layout, c.width, c.height, c.byteSize, Quadrants(c.width, c.height)));
    // As a fetch hands it over.
    block.LittleEndian = true;
    // The block's flag is set to little-endian for the big-endian rows too, so the decoder has to
    // take the pixel byte order from the row it picked and not from the flag it was handed.
    auto pic = StoredVersionFetch::DecodeScreenVersion(block, c.byteSize, c.formatId);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), c.width);
    EXPECT_EQ(pic->Height(), c.height);
    EXPECT_TRUE(ShowsQuadrants(*pic, 10));
  }
}

TEST_F(StoredVersionFetchTest, GivesNoScreenPictureForOtherSizesOrAShortBlock) {
  // The two sizes are kept apart because the decoder gets both: what the record claims (byteSize)
  // and what was really read (blockSize).
  struct Case {
    int64_t blockSize;
    int32_t byteSize;
  };
  const Case cases[] = {
      {12345, 12345},    // no row
      {691200, 691200},  // the TV row
      {4100, 4100},      // a thumbnail row
      {0, 0},
      {153599, 153600},  // a block shorter than its size
      {46463, 46464},
      {0, 77440},
  };
  for (const Case& c : cases) {
    fw::MemoryBlock block(c.blockSize);
    // Rows with equal sizes test the lookup, the others the length check. For 153599 / 153600 a
    // decoder exists, but the block ends one byte early and must be turned down before any pixel
    // is read.
    EXPECT_FALSE(StoredVersionFetch::DecodeScreenVersion(block, c.byteSize, 0)) << c.blockSize << " / " << c.byteSize;
  }
}

// --- From a disk-mode volume -----------------------------------------------------

TEST_F(StoredVersionFetchTest, FetchesAScreenSliceAtItsOffset) {
  vol.SizePhotos(2);
  // Photo 0 is one plain colour and takes the first slot. A fetch of photo 1 that ignored the
  // offset would therefore decode without error, yet fail the quadrant check.
  vol.PutScreen(0, exporttest::Screen153600(), fixtures::SolidPattern({10, 10, 10}));
  const int32_t offset = vol.PutScreen(1, exporttest::Screen153600(), Quadrants(320, 240));
  // PutScreen returns where the slot was placed: right behind the first one of 153600 bytes. The
  // rest of the test means little at offset 0, hence the hard stop.
  ASSERT_EQ(offset, 153600);
  const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
  EXPECT_EQ(r.outcome, FetchOutcome::Picture);
  ASSERT_TRUE(r.picture);
  EXPECT_EQ(r.picture->Width(), 320);
  EXPECT_EQ(r.picture->Height(), 240);
  EXPECT_TRUE(ShowsQuadrants(*r.picture, 10));
  EXPECT_FALSE(r.placeholder);
  EXPECT_FALSE(r.busy);
  // Busy is a static question about all fetches, so it has to be false again as soon as the call
  // has returned.
  EXPECT_FALSE(StoredVersionFetch::Busy());
}

TEST_F(StoredVersionFetchTest, ThePreviewKeepsTheScreenPadding) {
  vol.SizePhotos(1);
  // The record is stored with slashes in its path here, and the picture comes back at the slot's
  // full 176 by 132. Trimming the padding would show up as a smaller width or height.
  vol.PutScreen(0, exporttest::Screen46464(2), Quadrants(176, 132), '/');
  const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::Screen);
  ASSERT_TRUE(r.picture);
  EXPECT_EQ(r.picture->Width(), 176);
  EXPECT_EQ(r.picture->Height(), 132);
  EXPECT_TRUE(ShowsQuadrants(*r.picture, 10));
}

TEST_F(StoredVersionFetchTest, ChoosesTheTVDecoderByContentAndTheOtherVersions) {
  // The TV slot's own record does not say how it is laid out, so the sizes of the photo's other
  // versions decide. A screen of 307200 bytes or a thumbnail of 8192 bytes is enough for planar;
  // with 153600 and 4100 the slot is read as interlaced.
  struct Case {
    const char* what;
    int32_t screenSize, thumbSize;
    SlotLayout layout;
  };
  const Case cases[] = {
      {"interlaced", 153600, 4100, SlotLayout::UYVYInterlaced},
      {"planar by its screen", 307200, 4100, SlotLayout::YUV420Planar},
      {"planar by its thumbnail", 153600, 8192, SlotLayout::YUV420Planar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vol.SizePhotos(1);
    Slot slot = exporttest::TVInterlaced();
    slot.layout = c.layout;
    vol.PutTV(0, slot, Quadrants(720, 480));
    // Only the size column of the other two versions is filled in. That is all the choice of
    // decoder needs, and no screen or thumbnail file has to exist.
    Module1::aFullScrInfo(0, 2) = c.screenSize;
    Module1::aThumbInfo(0, 2) = c.thumbSize;
    const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::TVOutput);
    EXPECT_EQ(r.outcome, FetchOutcome::Picture);
    ASSERT_TRUE(r.picture);
    // The slot holds 720 by 480 pixels but the picture is 656 wide; the height stays at 480.
    EXPECT_EQ(r.picture->Width(), 656);
    EXPECT_EQ(r.picture->Height(), 480);
    EXPECT_TRUE(ShowsQuadrants(*r.picture, 16));
  }
}

TEST_F(StoredVersionFetchTest, DecodesAJFIFTVSlotAsAJPEGWhateverTheOtherVersionsSay) {
  vol.SizePhotos(1);
  const fixtures::Rgb colour{200, 90, 30};
  std::string bytes = exporttest::SolidJpeg(64, 48, colour);
  // Checks the test's own input: two marker bytes pairs and a two-byte length come before the
  // "JFIF" tag, so it starts at byte 6. The explicit length 5 keeps the closing zero byte, which a
  // plain literal would lose.
  ASSERT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
  // Pads the JPEG with zeros to the full TV slot, 720 * 480 * 2 = 691200 bytes, so the length
  // alone cannot give away that it holds a JPEG.
  bytes.resize(691200, '\0');
  vol.PutBytes(Module1::aVideoInfo, Module1::aVideoFile, 0, "F1066_1.ithmb", bytes, {SlotLayout::UYVYInterlaced, 720, 480, 0, 1066});
  // This screen size selects the planar decoder for an ordinary TV slot, as in the test before.
  // The tag in the data has to win over it.
  Module1::aFullScrInfo(0, 2) = 307200;
  const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::TVOutput);
  EXPECT_EQ(r.outcome, FetchOutcome::Picture);
  ASSERT_TRUE(r.picture);
  // The JPEG's own size, not the 656 by 480 of a raw TV slot, shows which decoder ran.
  EXPECT_EQ(r.picture->Width(), 64);
  EXPECT_EQ(r.picture->Height(), 48);
  // JPEG coding loses a little colour, so the pixel is compared within a tolerance and not for
  // equality.
  EXPECT_TRUE(Near(r.picture->RGBSurface().Pixel(32, 24), colour, 8));
}

TEST_F(StoredVersionFetchTest, OpensAFullResolutionOriginal) {
  vol.SizePhotos(1);
  vol.PutOriginal(0, "Full Resolution:2006:IMG_1.JPG", exporttest::SolidJpeg(40, 30, {20, 120, 220}));
  const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::FullResolution);
  EXPECT_EQ(r.outcome, FetchOutcome::Picture);
  // The outcome is Picture both for an opened original and for the missing-file picture. This flag
  // is what tells a caller which of the two it holds.
  EXPECT_FALSE(r.placeholder);
  ASSERT_TRUE(r.picture);
  EXPECT_EQ(r.picture->Width(), 40);
  EXPECT_EQ(r.picture->Height(), 30);
  EXPECT_TRUE(Near(r.picture->RGBSurface().Pixel(20, 15), {20, 120, 220}, 8));
}

// The missing-file picture: black, its two lines in white about the centre.
void ExpectMissingFilePicture(const fw::Ref<fw::Picture>& pic) {
  // ASSERT_TRUE returns from this helper only, which must therefore be void; the calling test goes
  // on afterwards and should not use the picture unchecked.
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 2048);
  EXPECT_EQ(pic->Height(), 1500);
  // The four corners, and two points 100 pixels in from either side at mid-height (2048 - 100 =
  // 1948), must be black, so the text may not run to the edges.
  for (auto [x, y] : {std::pair{0, 0}, {2047, 0}, {0, 1499}, {2047, 1499}, {100, 750}, {1948, 750}})
    EXPECT_EQ(pic->RGBSurface().Pixel(x, y), fw::RGB(0, 0, 0)) << x << "," << y;
  // Samples every second pixel of a centred window, 724 by 225 points. Only pure white counts, so
  // blended glyph edges are left out, and the low bar of 100 avoids tying the test to the exact
  // shapes of a font.
  int white = 0;
  for (int y = 550; y < 1000; y += 2)
    for (int x = 300; x < 1748; x += 2)
      if (pic->RGBSurface().Pixel(x, y) == fw::RGB(255, 255, 255)) ++white;
  EXPECT_GT(white, 100);
}

TEST_F(StoredVersionFetchTest, AMissingOriginalGivesTheMissingFilePicture) {
  vol.SizePhotos(1);
  // Only the record is filled in and no file is written. A missing original still ends as Picture
  // with the placeholder flag, unlike a missing .ithmb file, which ends as NotFetched.
  Module1::aFullResFile(0) = ":Full Resolution:2006:IMG_2.JPG";
  const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::FullResolution);
  EXPECT_EQ(r.outcome, FetchOutcome::Picture);
  EXPECT_TRUE(r.placeholder);
  ExpectMissingFilePicture(r.picture);
}

TEST_F(StoredVersionFetchTest, AHighResolutionVersionOnADiskModeVolumeIsTheMissingFilePicture) {
  vol.SizePhotos(1);
  // A picture the fetch could open, were it to read the volume.
  vol.PutBytes(Module1::aFullScrInfo, Module1::aFullScrFile, 0, "F4005_1.ithmb", exporttest::SolidJpeg(40, 30, {1, 2, 3}),
               {SlotLayout::RGB565LE, 0, 0, 0, 4005}, '/');
  // The stored file is a valid 40 by 30 JPEG, so a fetch that opened it would fail the 2048 by
  // 1500 check. No temporary file is made either, which is why file is null.
  FetchedVersion r = fetch.Fetch(0, StoredVersionKind::HighResolution);
  EXPECT_EQ(r.outcome, FetchOutcome::Picture);
  EXPECT_TRUE(r.placeholder);
  EXPECT_FALSE(r.file);
  ExpectMissingFilePicture(r.picture);

  // Without its file on the volume nothing is fetched at all.
  fs::remove(vol.photos + "/Thumbs/F4005_1.ithmb");
  r = fetch.Fetch(0, StoredVersionKind::HighResolution);
  // The presence of the file thus decides between the placeholder and no fetch at all, even though
  // its contents are not shown.
  EXPECT_EQ(r.outcome, FetchOutcome::NotFetched);
  EXPECT_FALSE(r.picture);
}

TEST_F(StoredVersionFetchTest, AbsentVersionsAndMissingSourcesAreNotFetched) {
  vol.SizePhotos(1);
  // Three refusals before any file is looked for: no kind for a valid photo, then an index one
  // past the single row, then a negative index.
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::None).outcome, FetchOutcome::NotFetched);
  EXPECT_EQ(fetch.Fetch(1, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
  EXPECT_EQ(fetch.Fetch(-1, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
  // A record whose .ithmb file is not on the volume.
  vol.PutScreen(0, exporttest::Screen153600(), Quadrants(320, 240));
  fs::remove(vol.photos + "/Thumbs/F1024_1.ithmb");
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
  // The volume gone.
  vol.PutScreen(0, exporttest::Screen153600(), Quadrants(320, 240));
  // The slot has just been stored again, so this time the wrong root path alone keeps it from
  // being found.
  Module1::currentiPodPath = vol.root + "/gone";
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
  // No iPod being read: the computer's own root is never taken for one.
  Module1::currentiPodPath.clear();
  Module1::currentiPod = 0;
  EXPECT_EQ(fetch.DiskModeFile(":Thumbs:F1024_1.ithmb"), nullptr);
  EXPECT_EQ(fetch.DiskModeFile("/etc/passwd"), nullptr);
}

// --- Damaged and hostile input ---------------------------------------------------------

TEST_F(StoredVersionFetchTest, DamagedRecordsAndFilesGiveNoPictureAndNeverHang) {
  // A case starts from a photo with valid screen and TV slots, applies damage to it, and fetches
  // kind. Because the change is a single one, a failure points at the check that let it through.
  struct Case {
    const char* what;
    StoredVersionKind kind;
    std::function<void(ExportVolume&)> damage;
    // What the fetch may end in besides no picture: NoPicture only, also
    // NotFetched (the file is there but is no file), or any outcome.
    enum { Fetched, NotAFile, Any } ends;
  };
  const std::string thumbs = vol.photos + "/Thumbs/";
  // Opening a FIFO for reading blocks until a writer turns up, and here none does. The file must
  // be removed first, since mkfifo fails on a name that exists.
  auto replaceWithFifo = [](const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  // Creates the folder and a child in it in one call, so that the name stands for a folder that is
  // not empty.
  auto replaceWithFolder = [](const std::string& path) {
    fs::remove(path);
    fs::create_directories(path + "/inside");
  };
  // The numbers sit at the edges: offset 153599 leaves 1 byte of a 153600-byte slot, and a TV file
  // of 691199 bytes is one short. With the offset at INT32_MAX, offset plus size no longer fits 32
  // bits, so the range check has to be made in wider arithmetic.
  const Case cases[] = {
      {"screen offset past the end", StoredVersionKind::Screen,
       [](ExportVolume&) { Module1::aFullScrInfo(0, 1) = 10'000'000; }, Case::Fetched},
      {"screen offset at the last byte", StoredVersionKind::Screen,
       [](ExportVolume&) { Module1::aFullScrInfo(0, 1) = 153599; }, Case::Fetched},
      {"screen offset negative", StoredVersionKind::Screen, [](ExportVolume&) { Module1::aFullScrInfo(0, 1) = -4; },
       Case::Fetched},
      {"screen offset 2^31-1", StoredVersionKind::Screen,
       [](ExportVolume&) { Module1::aFullScrInfo(0, 1) = INT32_MAX; }, Case::Fetched},
      {"screen file truncated", StoredVersionKind::Screen,
       [&](ExportVolume&) { fs::resize_file(thumbs + "F1024_1.ithmb", 100000); }, Case::Fetched},
      {"screen size 2^31-1", StoredVersionKind::Screen,
       [](ExportVolume&) { Module1::aFullScrInfo(0, 2) = INT32_MAX; }, Case::Fetched},
      {"screen size negative", StoredVersionKind::Screen, [](ExportVolume&) { Module1::aFullScrInfo(0, 2) = -153600; },
       Case::Fetched},
      {"screen file a FIFO", StoredVersionKind::Screen, [&](ExportVolume&) { replaceWithFifo(thumbs + "F1024_1.ithmb"); },
       Case::NotAFile},
      {"screen file a folder", StoredVersionKind::Screen,
       [&](ExportVolume&) { replaceWithFolder(thumbs + "F1024_1.ithmb"); }, Case::NotAFile},
      {"TV offset past the end", StoredVersionKind::TVOutput,
       [](ExportVolume&) { Module1::aVideoInfo(0, 1) = 5'000'000; }, Case::Fetched},
      {"TV file truncated", StoredVersionKind::TVOutput,
       [&](ExportVolume&) { fs::resize_file(thumbs + "F1019_1.ithmb", 691199); }, Case::Fetched},
      {"TV size 2^31-1", StoredVersionKind::TVOutput, [](ExportVolume&) { Module1::aVideoInfo(0, 2) = INT32_MAX; },
       Case::Fetched},
      {"TV file a FIFO", StoredVersionKind::TVOutput, [&](ExportVolume&) { replaceWithFifo(thumbs + "F1019_1.ithmb"); },
       Case::NotAFile},
      {"TV file a folder", StoredVersionKind::TVOutput,
       [&](ExportVolume&) { replaceWithFolder(thumbs + "F1019_1.ithmb"); }, Case::NotAFile},
      {"original a FIFO", StoredVersionKind::FullResolution,
       [&](ExportVolume& v) {
         // No original is stored for the other cases, so the folder has to be made here before a
         // FIFO can be put into it.
         fs::create_directories(v.photos + "/Full Resolution");
         replaceWithFifo(v.photos + "/Full Resolution/IMG_1.JPG");
       },
       Case::Any},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table and both slots are made afresh on each pass, because the damage changes records as
    // well as files.
    vol.SizePhotos(1);
    vol.PutScreen(0, exporttest::Screen153600(), Quadrants(320, 240));
    vol.PutTV(0, exporttest::TVInterlaced(), Quadrants(720, 480));
    Module1::aFullResFile(0) = ":Full Resolution:IMG_1.JPG";
    c.damage(vol);
    // The clock starts after the damage is done, so building the slots does not count towards the
    // limit.
    const auto start = std::chrono::steady_clock::now();
    const FetchedVersion r = fetch.Fetch(0, c.kind);
    EXPECT_LT(ElapsedMs(start), 2000);
    EXPECT_FALSE(r.picture);
    // A bad offset, size or length is found only after the file was reached, hence NoPicture. A
    // FIFO or folder may be refused earlier or later, so there only Picture is ruled out; for Any
    // the missing picture above is the whole check.
    if (c.ends == Case::Fetched) {
      EXPECT_EQ(r.outcome, FetchOutcome::NoPicture);
    } else if (c.ends == Case::NotAFile) {
      EXPECT_NE(r.outcome, FetchOutcome::Picture);
    }
    // Clears away FIFOs and folders left under the slot names before the next case writes its
    // files there. The original's folder is removed separately, as it is not a slot.
    vol.ClearSlots();
    fixtures::RemoveTree(vol.photos + "/Full Resolution");
  }
}

TEST_F(StoredVersionFetchTest, StoredPathsLeadingOutOfTheVolumeAreNotFetched) {
  vol.SizePhotos(1);
  // A valid slot outside the volume, the target of every path below.
  const std::string slot =
      fixtures::EncodeSlot(SlotLayout::RGB565LE, 320, 240, 153600, Quadrants(320, 240));
  fixtures::WriteFile(vol.root + "/secret.ithmb", slot);
  fixtures::WriteFile(vol.root + "/outside/Photos/Thumbs/F1024_1.ithmb", slot);
  // The first path climbs from Thumbs through Photos to the volume root, where secret.ithmb lies.
  // The dot and empty-component paths would name a real file on the volume if tidied up, so they
  // have to be refused for their form alone.
  const struct {
    const char* what;
    const char* stored;
  } paths[] = {
      {"colon path up", ":Thumbs:..:..:secret.ithmb"},
      {"slash path up", "/Thumbs/../../secret.ithmb"},
      {"dot component", ":Thumbs:.:F1024_1.ithmb"},
      {"empty component", ":Thumbs::F1024_1.ithmb"},
      {"slash inside a colon path", ":..:../secret.ithmb"},
  };
  // Format, offset and size describe a valid screen slot, so the stored path is the one thing left
  // that can stop the fetch.
  Module1::aFullScrInfo(0, 0) = 1024;
  Module1::aFullScrInfo(0, 1) = 0;
  Module1::aFullScrInfo(0, 2) = 153600;
  fixtures::WriteFile(vol.photos + "/Thumbs/F1024_1.ithmb", slot);
  for (const auto& p : paths) {
    Module1::aFullScrFile(0) = p.stored;
    const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::Screen);
    EXPECT_EQ(r.outcome, FetchOutcome::NotFetched) << p.what;
    EXPECT_FALSE(r.picture) << p.what;
  }
  // A path that leaves Photos gives NotFetched, not the placeholder that a well-formed path to a
  // missing original gets.
  Module1::aFullResFile(0) = ":..:secret.ithmb";
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::FullResolution).outcome, FetchOutcome::NotFetched);

  // A Photos folder that is a link to a folder outside the volume.
  fixtures::RemoveTree(vol.photos);
  fs::create_directory_symlink(vol.root + "/outside/Photos", vol.photos);
  // The stored path is now an ordinary one and following the link would reach a valid slot.
  // Checking the text of the path is not enough; where it really leads has to be looked at too.
  Module1::aFullScrFile(0) = ":Thumbs:F1024_1.ithmb";
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
  // The same for a link further down.
  fs::remove(vol.photos);
  // Photos is a real folder again and only Thumbs is a link. Removing the first link left its
  // target alone, so the valid slot outside is still there to be reached.
  fs::create_directories(vol.photos);
  fs::create_directory_symlink(vol.root + "/outside/Photos/Thumbs", vol.photos + "/Thumbs");
  EXPECT_EQ(fetch.Fetch(0, StoredVersionKind::Screen).outcome, FetchOutcome::NotFetched);
}

// --- The device tool ----------------------------------------------------------------------

class StoredVersionToolTest : public StoredVersionFetchTest {
 protected:
  // Runs before each test of this class. The limit of 2000 ms lets a reply that never comes fail a
  // test soon; tests about the limit itself set their own.
  void SetUp() override {
    tool = exporttest::InstallTool();
    fetch.deviceToolTimeoutMs = 2000;
  }
  // Photo photo's 153600-byte screen slot on the device only, at offset 153600.
  void DeviceScreen(int photos, char separator = ':') {
    // Starts from an empty slot file so that the offsets are known: photo 0 lies at 0 and photo 1
    // at 153600.
    vol.ClearSlots();
    vol.SizePhotos(photos);
    // Only photo 1 shows the quadrants; the others are plain. Callers therefore need at least two
    // photos, and can tell photo 1's slice from any other by looking at it.
    for (int p = 0; p < photos; ++p)
      vol.PutScreen(p, exporttest::Screen153600(), p == 1 ? Quadrants(320, 240) : fixtures::SolidPattern({9, 9, 9}),
                    separator);
    // The bytes must be handed to the tool before the file is removed from the volume below.
    tool->files["/Photos/Thumbs/F1024_1.ithmb"] = vol.Bytes("F1024_1.ithmb");
    // What the fetch reads must come from the tool.
    fs::remove(vol.photos + "/Thumbs/F1024_1.ithmb");
  }
  static std::string TemporaryPath() { return fw::SpecialFolder::Temporary()->NativePath(); }
  // Lists what fetches have left in the temporary folder. An empty list means that the reply's
  // file was deleted again, which most tests below check last.
  static std::vector<std::string> LeftOver() {
    return exporttest::TemporaryFilesStartingWith(TemporaryFetchFile::kPrefix);
  }

  std::shared_ptr<FakeTool> tool;
};

TEST_F(StoredVersionToolTest, ASliceArrivesFromTheToolAndDecodes) {
  for (char separator : {':', '/'}) {
    SCOPED_TRACE(separator);
    // The same tool serves both passes, so the first pass's request is dropped before the second
    // one is counted.
    tool->lines.clear();
    DeviceScreen(2, separator);
    const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
    EXPECT_EQ(r.outcome, FetchOutcome::Picture);
    EXPECT_FALSE(r.timedOut);
    ASSERT_TRUE(r.picture);
    EXPECT_TRUE(ShowsQuadrants(*r.picture, 10));
    ASSERT_EQ(tool->lines.size(), 1u);
    // The record of photo 1 turns into a request for 153600 bytes from offset 153600. Both kinds
    // of separator must lead to the same device path.
    const FakeTool::Request req = FakeTool::Parse(tool->lines[0]);
    EXPECT_EQ(req.command, "getPart");
    EXPECT_EQ(req.remote, "/Photos/Thumbs/F1024_1.ithmb");
    EXPECT_EQ(req.length, 153600);
    EXPECT_EQ(req.offset, 153600);
    // The reply goes into a file of the fetch's own in the private temporary folder.
    EXPECT_EQ(req.local.rfind(TemporaryPath() + "/Kva_Temp_Buffer_Item-", 0), 0u) << req.local;
    EXPECT_FALSE(tool->waitingForFile);
    EXPECT_EQ(LeftOver(), std::vector<std::string>());
  }
}

TEST_F(StoredVersionToolTest, DevicePathsStartAtPhotosWithSlashes) {
  // The leading separator is dropped, the remaining colons become slashes and /Photos/ goes in
  // front. Spaces in a name stay as they are.
  const struct {
    const char* stored;
    const char* device;
  } cases[] = {
      {":Thumbs:F1019_1.ithmb", "/Photos/Thumbs/F1019_1.ithmb"},
      {"/Thumbs/F1019_1.ithmb", "/Photos/Thumbs/F1019_1.ithmb"},
      {":Full Resolution:2006:IMG_1.JPG", "/Photos/Full Resolution/2006/IMG_1.JPG"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredVersionFetch::DevicePath(c.stored), c.device) << c.stored;
}

TEST_F(StoredVersionToolTest, ASliceShorterThanItsRecordIsNotDecoded) {
  DeviceScreen(2);
  // The reply now ends two bytes before the recorded size. It must be dropped whole instead of
  // being decoded with a gap at its end.
  tool->shortBy = 2;
  const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
  EXPECT_EQ(r.outcome, FetchOutcome::NoPicture);
  EXPECT_FALSE(r.picture);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
  // Nothing at all written.
  tool->files.clear();
  // The tool was asked and brought no file, which counts as NoPicture. NotFetched is kept for
  // fetches that never got as far as asking.
  EXPECT_EQ(fetch.Fetch(1, StoredVersionKind::Screen).outcome, FetchOutcome::NoPicture);
}

TEST_F(StoredVersionToolTest, ANeverAnsweringToolEndsTheWaitAtItsTimeLimit) {
  DeviceScreen(2);
  tool->answers = false;
  fetch.deviceToolTimeoutMs = 100;
  const auto start = std::chrono::steady_clock::now();
  const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
  const int64_t elapsed = ElapsedMs(start);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.outcome, FetchOutcome::NoPicture);
  EXPECT_FALSE(r.picture);
  // The lower bound shows that the fetch really waited out its limit, the upper one that it did
  // not wait much longer.
  EXPECT_GE(elapsed, 100);
  EXPECT_LT(elapsed, 2000);
  // The tool still owes a reply here, yet Busy is false: it tells of a fetch in progress, not of
  // an outstanding request.
  EXPECT_FALSE(StoredVersionFetch::Busy());
  // The tool still owes that reply: the next fetch waits for it, in vain,
  // and asks nothing more of it.
  const FetchedVersion next = fetch.Fetch(0, StoredVersionKind::Screen);
  EXPECT_TRUE(next.timedOut);
  EXPECT_FALSE(next.picture);
  EXPECT_EQ(tool->lines.size(), 1u);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, ASizeNoScreenRowDecodesIsNotEvenAskedFor) {
  DeviceScreen(2);
  // None of these has a screen decoder, although 691200 is a TV slot's size and 4100 a
  // thumbnail's. The size is checked before the transfer, so no request line may appear.
  for (int32_t size : {12345, 46463, 691200, 4100}) {
    Module1::aFullScrInfo(1, 2) = size;
    const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
    EXPECT_EQ(r.outcome, FetchOutcome::NoPicture) << size;
  }
  EXPECT_TRUE(tool->lines.empty());
}

TEST_F(StoredVersionToolTest, AReplyAfterTheTimeLimitNeitherSpoilsTheNextFetchNorStaysBehind) {
  DeviceScreen(2);
  // With a limit of 100 ms and a reply after 300 ms, the first fetch gives up about 200 ms before
  // its answer arrives.
  tool->delayMs = 300;
  fetch.deviceToolTimeoutMs = 100;
  const FetchedVersion late = fetch.Fetch(0, StoredVersionKind::Screen);
  EXPECT_TRUE(late.timedOut);
  // The next fetch is asked for before the first reply comes in.
  fetch.deviceToolTimeoutMs = 2000;
  tool->delayMs = 5;
  const FetchedVersion next = fetch.Fetch(1, StoredVersionKind::Screen);
  EXPECT_FALSE(next.timedOut);
  ASSERT_TRUE(next.picture);
  EXPECT_TRUE(ShowsQuadrants(*next.picture, 10));
  // The second request goes out only after the late answer, so the two replies cannot be mixed up.
  EXPECT_EQ(tool->events, (std::vector<std::string>{"request", "answer", "request", "answer"}));
  // Gives late clean-up a moment to run before the folder is looked at.
  fw::Thread::Sleep(30);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, ACancelledFetchLeavesNothingBehindOnceTheToolAnswers) {
  DeviceScreen(2);
  tool->delayMs = 200;
  fw::Timer cancel;
  // The timer fires while Fetch is waiting, which works because the wait keeps the event loop
  // running. At 10 ms it comes well before the reply at 200 ms.
  cancel.Action = [] { Module1::CancelList = true; };
  cancel.SetPeriod(10);
  cancel.SetMode(fw::Timer::ModeSingle);
  const FetchedVersion cancelled = fetch.Fetch(0, StoredVersionKind::Screen);
  EXPECT_FALSE(cancelled.picture);
  // The flag is global and ends a wait while it is set, so it has to be cleared before the next
  // fetch.
  Module1::CancelList = false;
  tool->delayMs = 5;
  const FetchedVersion next = fetch.Fetch(1, StoredVersionKind::Screen);
  ASSERT_TRUE(next.picture);
  // The cancelled fetch was for photo 0, a plain colour. Quadrants prove that its late reply was
  // not taken for this one.
  EXPECT_TRUE(ShowsQuadrants(*next.picture, 10));
  fw::Thread::Sleep(30);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, CancelListEndsTheWait) {
  DeviceScreen(2);
  tool->answers = false;
  fetch.deviceToolTimeoutMs = 10000;
  fw::Timer cancel;
  cancel.Action = [] { Module1::CancelList = true; };
  cancel.SetPeriod(20);
  cancel.SetMode(fw::Timer::ModeSingle);
  const auto start = std::chrono::steady_clock::now();
  const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
  // The limit is 10000 ms, so ending within 2000 ms can only be the work of the flag; timedOut
  // must stay false accordingly.
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.outcome, FetchOutcome::NoPicture);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, AFetchAskedForOnTheEventLoopDuringAWaitIsBusy) {
  DeviceScreen(2);
  tool->delayMs = 150;
  // Stays empty if the timer never fires, which the ASSERT below would catch. Both variables are
  // declared before the timer that refers to them, so they outlive it.
  std::optional<FetchedVersion> second;
  bool busyDuring = false;
  fw::Timer during;
  during.Action = [&] {
    busyDuring = StoredVersionFetch::Busy();
    // A separate object is refused as well, since the busy state is shared by all fetches. Waiting
    // here would block: this runs inside the first fetch's own wait, which could not go on until
    // it returned.
    StoredVersionFetch other;
    second = other.Fetch(0, StoredVersionKind::Screen);
  };
  during.SetPeriod(10);
  during.SetMode(fw::Timer::ModeSingle);
  const FetchedVersion first = fetch.Fetch(1, StoredVersionKind::Screen);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(busyDuring);
  EXPECT_TRUE(second->busy);
  EXPECT_FALSE(second->picture);
  // The refused fetch asked the tool nothing; the first one still ends well.
  EXPECT_EQ(tool->lines.size(), 1u);
  EXPECT_FALSE(first.busy);
  ASSERT_TRUE(first.picture);
  EXPECT_TRUE(ShowsQuadrants(*first.picture, 10));
  EXPECT_FALSE(StoredVersionFetch::Busy());
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, AFetchOnACooperativeThreadWaitsItsTurn) {
  DeviceScreen(2);
  tool->delayMs = 80;
  std::optional<FetchedVersion> onThread;
  auto thread = std::make_shared<FnThread>([&] {
    // Started while the event loop's fetch waits for the tool.
    for (int i = 0; i < 1000 && !StoredVersionFetch::Busy(); ++i) fw::Thread::Sleep(1);
    StoredVersionFetch other("Kva_Temp_Buffer_Thread");
    onThread = other.Fetch(1, StoredVersionKind::Screen);
  });
  thread->Run();
  const FetchedVersion first = fetch.Fetch(1, StoredVersionKind::Screen);
  // The first fetch may return while the thread is still working on its own, so the loop is run
  // until the thread is done before onThread is read.
  ASSERT_TRUE(fw::Thread::RunUntilIdle(5000));
  ASSERT_TRUE(first.picture);
  ASSERT_TRUE(onThread.has_value());
  EXPECT_FALSE(onThread->busy);
  ASSERT_TRUE(onThread->picture);
  EXPECT_TRUE(ShowsQuadrants(*onThread->picture, 10));
  // One request at a time: the second only after the first was answered.
  EXPECT_EQ(tool->events, (std::vector<std::string>{"request", "answer", "request", "answer"}));
  ASSERT_EQ(tool->requests.size(), 2u);
  // Each fetch has its own reply file, so one cannot overwrite or delete the other's.
  EXPECT_NE(tool->requests[0].local, tool->requests[1].local);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

TEST_F(StoredVersionToolTest, TheToolIsAskedNothingWithoutTheLibraryCopy) {
  DeviceScreen(2);
  // The slice is still on the device, so the missing library copy is the one reason for the
  // refusal.
  exporttest::RemoveLibraryCopies();
  const FetchedVersion r = fetch.Fetch(1, StoredVersionKind::Screen);
  EXPECT_EQ(r.outcome, FetchOutcome::NotFetched);
  EXPECT_TRUE(tool->lines.empty());
}

TEST_F(StoredVersionToolTest, TheTVVersionNeverAsksTheTool) {
  vol.SizePhotos(1);
  vol.PutTV(0, exporttest::TVInterlaced(), Quadrants(720, 480));
  tool->files["/Photos/Thumbs/F1019_1.ithmb"] = vol.Bytes("F1019_1.ithmb");
  // The result is ignored on purpose. The slot is on both the volume and the device, and what
  // counts is that no request was made.
  fetch.Fetch(0, StoredVersionKind::TVOutput);
  EXPECT_TRUE(tool->lines.empty());
}

TEST_F(StoredVersionToolTest, AHighResolutionFileComesWholeAndStaysWhileReferenced) {
  // sql selects the kind of photo library, stored is the path in the record and remote the one the
  // tool must be asked for. Only the first kind has /Photos put in front.
  struct Case {
    bool sql;
    const char* stored;
    const char* remote;
  };
  const Case cases[] = {
      {false, "/Thumbs/F4005_1.ithmb", "/Photos/Thumbs/F4005_1.ithmb"},
      // An iOS photo library names its files by their own device paths.
      {true, "/DCIM/100APPLE/IMG_0001.JPG", "/DCIM/100APPLE/IMG_0001.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The flag and the library copy on disk must agree, so both are set for each case.
    MobileDevice::PhotoLibraryIsSQL = c.sql;
    exporttest::WriteLibraryCopy(c.sql);
    tool->lines.clear();
    vol.SizePhotos(1);
    Module1::aFullScrInfo(0, 0) = 4005;
    // The record claims 1000 bytes, but the request below asks for kWholeFileLimit: a whole file
    // is not cut to its recorded size.
    Module1::aFullScrInfo(0, 2) = 1000;
    Module1::aFullScrFile(0) = c.stored;
    tool->files[c.remote] = exporttest::SolidJpeg(40, 30, {50, 160, 90});
    {
      // The inner block limits the life of r. The temporary file exists as long as r refers to it,
      // so one file is found inside the block and none after it.
      const FetchedVersion r = fetch.Fetch(0, StoredVersionKind::HighResolution);
      EXPECT_EQ(r.outcome, FetchOutcome::Picture);
      EXPECT_FALSE(r.placeholder);
      ASSERT_TRUE(r.picture);
      EXPECT_EQ(r.picture->Width(), 40);
      EXPECT_TRUE(Near(r.picture->RGBSurface().Pixel(20, 15), {50, 160, 90}, 8));
      ASSERT_TRUE(r.file);
      EXPECT_TRUE(r.file->HasData());
      ASSERT_EQ(tool->lines.size(), 1u);
      const FakeTool::Request req = FakeTool::Parse(tool->lines[0]);
      // A whole file is asked for with another command than the getPart of a slice.
      EXPECT_EQ(req.command, "gfr");
      EXPECT_EQ(req.remote, c.remote);
      EXPECT_EQ(req.length, StoredVersionFetch::kWholeFileLimit);
      EXPECT_EQ(req.local, r.file->Item().NativePath());
      EXPECT_EQ(LeftOver().size(), 1u);
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>());
  }
}

TEST_F(StoredVersionToolTest, AHighResolutionFileTheToolDoesNotBringIsTheMissingFilePicture) {
  vol.SizePhotos(1);
  Module1::aFullScrInfo(0, 0) = 4005;
  Module1::aFullScrInfo(0, 2) = 1000;
  Module1::aFullScrFile(0) = "/Thumbs/F4005_1.ithmb";
  // Not on the device.
  FetchedVersion r = fetch.Fetch(0, StoredVersionKind::HighResolution);
  // The tool did answer, only without a file, so this is no timeout. For a slice that ends without
  // a picture; here the placeholder is shown.
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.placeholder);
  EXPECT_FALSE(r.file);
  ExpectMissingFilePicture(r.picture);
  // No answer at all.
  tool->answers = false;
  fetch.deviceToolTimeoutMs = 100;
  r = fetch.Fetch(0, StoredVersionKind::HighResolution);
  // The wait runs out this time. The placeholder is the same, and timedOut is the way to tell the
  // two cases apart.
  EXPECT_TRUE(r.timedOut);
  EXPECT_TRUE(r.placeholder);
  EXPECT_FALSE(r.file);
  EXPECT_EQ(LeftOver(), std::vector<std::string>());
}

}  // namespace

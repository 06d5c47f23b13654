/*
 * Checks the writing, copying and dating of exported photo files against real files in a temporary
 * folder, and the cutting of padding from pictures in memory. WriteJPEG and CopyBytes are tested
 * from both sides: a new file must have the right content, and after a failure the old file must
 * still be whole with nothing left beside it. Failures are provoked through the system, by folder
 * rights, a file size limit, a FIFO or a missing folder. Rights and limits are changed by guard
 * objects in an inner block, so the result is kept in a variable and checked after the block.
 */
#include "export/ExportedPhotoFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/paint/Jpeg.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/TestPictures.h"

namespace {

namespace fs = std::filesystem;

// Puts back every setting these tests change; the photo table is held aside
// (a test starts with it empty) and put back.
class SettingsGuard {
 public:
  SettingsGuard()
      : copyOver_(Module1::CopyOverOrig),
        digiDate_(Module1::useDigiDate),
        quality_(Module1::jpegQualityValue),
        imageInfo_(std::move(Module1::aImageInfo)) {}
  ~SettingsGuard() {
    Module1::CopyOverOrig = copyOver_;
    Module1::useDigiDate = digiDate_;
    Module1::jpegQualityValue = quality_;
    Module1::aImageInfo = std::move(imageInfo_);
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  bool copyOver_;
  bool digiDate_;
  int32_t quality_;
  fw::Array2D<uint32_t> imageInfo_;
};

// A folder's mode changed for one test, put back before the folder is removed.
class ModeGuard {
 public:
  ModeGuard(std::string path, mode_t mode) : path_(std::move(path)) {
    struct stat st;
    // 07777 keeps the rights and the set-id and sticky bits and drops the file type, which is no
    // part of a mode for chmod. If stat fails, 0700 at least leaves the owner full rights.
    old_ = ::stat(path_.c_str(), &st) == 0 ? st.st_mode & 07777 : 0700;
    ::chmod(path_.c_str(), mode);
  }
  ~ModeGuard() { ::chmod(path_.c_str(), old_); }
  ModeGuard(const ModeGuard&) = delete;
  ModeGuard& operator=(const ModeGuard&) = delete;

 private:
  std::string path_;
  mode_t old_;
};

// Files may grow to limit bytes while it lives; SIGXFSZ ignored so a write
// past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored before the limit is lowered: the default action of SIGXFSZ would end the test
    // process at the first write too far.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lowered = old_;
    // Only the soft limit goes down. A process without special rights can't raise a lowered hard
    // limit again, so the destructor couldn't undo that.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit goes up first and the handler comes back second, so there is no moment with the low
  // limit and the deadly signal together.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_;
  sighandler_t oldHandler_;
};

// Root isn't held back by mode bits, so tests that rely on a refused open are skipped for it.
bool IsRoot() { return ::geteuid() == 0; }

// Each row its own colour, so a cut shows which rows it kept.
fw::Ref<fw::Picture> RowCoded(int w, int h) {
  auto pic = std::make_shared<fw::Picture>(w, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = pic->RGBSurface().Row(y);
    // Red is y and blue 255 - y, so either tells the row; green tells the column modulo 256. y has
    // to stay below 256 for that, and the tests use heights up to 240.
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | fw::RGB(y, x & 0xFF, 255 - y);
  }
  return pic;
}

struct Segment {
  uint8_t marker;
  std::string payload;  // after the length
};

// The marker segments of a JPEG file up to the start of the scan.
std::vector<Segment> HeaderSegments(const std::string& jpeg) {
  std::vector<Segment> out;
  if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF || static_cast<uint8_t>(jpeg[1]) != 0xD8) return out;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
    // Big-endian, and the length counts its own two bytes but not the marker. A table segment with
    // length 67 thus has 65 bytes of payload from at + 4, and the next segment starts at at + 69.
    const size_t length = static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
    // A length below 2 would make length - 2 wrap around. A segment that runs past the end is
    // dropped, and what was read so far is returned.
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    out.push_back({marker, jpeg.substr(at + 4, length - 2)});
    // After the scan header comes compressed data without a length, which this walk couldn't step
    // over.
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return out;
}

// The pointer leads into the vector, so segments must outlive it and stay unchanged.
const Segment* Find(const std::vector<Segment>& segments, uint8_t marker) {
  for (const auto& s : segments)
    if (s.marker == marker) return &s;
  return nullptr;
}

// The first value of the luminance table that IJG scaling makes of quality
// (the standard table starts with 16; baseline values stay within 1..255).
int ExpectedFirstLuminanceValue(int quality) {
  quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  // Integer division throughout: quality 80 gives scale 40 and (640 + 50) / 100 = 6; 30 gives 166
  // and 2706 / 100 = 27. Quality 100 gives scale 0 and a value of 0, raised to 1, and quality 1
  // gives 800, cut to 255.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  const int v = (16 * scale + 50) / 100;
  return v < 1 ? 1 : v > 255 ? 255 : v;
}

class ExportedPhotoFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = fixtures::MakeTempFolder("kp-exported-file"); }
  void TearDown() override { fixtures::RemoveTree(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  fw::FolderItem Item(const std::string& name) const { return fw::FolderItem(Path(name)); }

  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory is read in no fixed order; sorting makes the lists comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
  }
  // No temporary file was left anywhere in the folder.
  bool NoTemporaryIn(const std::string& folder) const {
    for (const auto& name : Entries(folder))
      if (name.rfind("NeedToRename_", 0) == 0) return false;
    return true;
  }

  SettingsGuard guard_;
  std::string folder_;
};

// --- WriteJPEG -------------------------------------------------------------------

TEST_F(ExportedPhotoFileTest, WriteJPEGGivesABaselineJFIFFileAtTheAskedQuality) {
  // 6 at 80, 16 at 50 and 1 at 100 are the values IJG scaling gives.
  ASSERT_EQ(ExpectedFirstLuminanceValue(80), 6);
  ASSERT_EQ(ExpectedFirstLuminanceValue(50), 16);
  ASSERT_EQ(ExpectedFirstLuminanceValue(100), 1);
  auto pic = RowCoded(37, 23);
  for (int quality : {80, 50, 100, 30, 95, 1}) {
    SCOPED_TRACE(quality);
    const std::string name = "q" + std::to_string(quality) + ".jpg";
    std::string error;
    ASSERT_TRUE(ExportedPhotoFile::WriteJPEG(*pic, Item(name), quality, 4, error)) << error;
    const std::string bytes = fixtures::ReadFile(Path(name));

    fw::JPEGImporter reader;
    reader.Data = bytes;
    ASSERT_TRUE(reader.Import());
    ASSERT_TRUE(reader.Picture);
    EXPECT_EQ(reader.Picture->Width(), 37);
    EXPECT_EQ(reader.Picture->Height(), 23);

    const auto segments = HeaderSegments(bytes);
    EXPECT_TRUE(Find(segments, 0xC0)) << "no baseline frame header";
    EXPECT_FALSE(Find(segments, 0xC2)) << "progressive";
    const Segment* app0 = Find(segments, 0xE0);
    ASSERT_TRUE(app0);
    // The payload starts with the five bytes "JFIF\0" and two of version, then has the density
    // unit at index 7, so 8 bytes are needed before it is read.
    ASSERT_GE(app0->payload.size(), 8u);
    EXPECT_EQ(app0->payload.substr(0, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(app0->payload[7], 1) << "density unit";
    const Segment* dqt = Find(segments, 0xDB);
    ASSERT_TRUE(dqt);
    // One byte with precision and table number, then the 64 values. Zero in that byte means 8-bit
    // values and table 0, and index 1 holds the first value of the table.
    ASSERT_GE(dqt->payload.size(), 65u);
    EXPECT_EQ(dqt->payload[0], 0) << "8-bit table 0 first";
    EXPECT_EQ(static_cast<uint8_t>(dqt->payload[1]), ExpectedFirstLuminanceValue(quality));
  }
  EXPECT_TRUE(NoTemporaryIn(folder_));
  EXPECT_EQ(Entries(folder_).size(), 6u);
}

TEST_F(ExportedPhotoFileTest, WriteJPEGOfACutPictureHoldsTheCutRows) {
  // A cut shares its source's rows, with the source's row length.
  auto cut = ExportedPhotoFile::PaddingCrop(RowCoded(320, 240), 8, 16, 240, 320);
  ASSERT_TRUE(cut);
  std::string error;
  ASSERT_TRUE(ExportedPhotoFile::WriteJPEG(*cut, Item("cut.jpg"), 100, 1, error)) << error;
  fw::JPEGImporter reader;
  reader.Data = fixtures::ReadFile(Path("cut.jpg"));
  ASSERT_TRUE(reader.Import());
  ASSERT_TRUE(reader.Picture);
  ASSERT_EQ(reader.Picture->Width(), 304);
  ASSERT_EQ(reader.Picture->Height(), 232);
  // Row 100 of the cut is source row 108: red 108, blue 147.
  const fw::Color c = reader.Picture->RGBSurface().Pixel(150, 100);
  // JPEG loses a little even at quality 100, so the colours are compared with a tolerance of 6.
  EXPECT_NEAR(fw::Red(c), 108, 6);
  EXPECT_NEAR(fw::Blue(c), 147, 6);
}

TEST_F(ExportedPhotoFileTest, WriteJPEGReplacesAnExistingFile) {
  fixtures::WriteFile(Path("IMG.jpg"), "old photo");
  std::string error;
  ASSERT_TRUE(ExportedPhotoFile::WriteJPEG(*RowCoded(16, 16), Item("IMG.jpg"), 80, 2, error)) << error;
  const std::string bytes = fixtures::ReadFile(Path("IMG.jpg"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"IMG.jpg"});
}

TEST_F(ExportedPhotoFileTest, NewFileHasTheUsersUsualRights) {
  // The mask can be read only by setting one, so it is put back at once; both calls act on the
  // whole process.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  std::string error;
  ASSERT_TRUE(ExportedPhotoFile::WriteJPEG(*RowCoded(8, 8), Item("a.jpg"), 80, 1, error)) << error;
  fixtures::WriteFile(Path("src.bin"), "bytes");
  ASSERT_TRUE(ExportedPhotoFile::CopyBytes(Item("src.bin"), Item("b.jpg"), 1, error)) << error;
  for (const char* name : {"a.jpg", "b.jpg"}) {
    struct stat st;
    ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
    // With a mask of 022 this is 0644. A temporary file made with 0600 and then renamed into place
    // would fail here unless its rights were widened.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
  }
}

TEST_F(ExportedPhotoFileTest, WriteJPEGIntoAReadOnlyFolderKeepsTheOldFile) {
  if (IsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  fixtures::WriteFile(Path("IMG.jpg"), "old photo");
  bool written;
  std::string error;
  {
    // Mode 0555 forbids making, renaming and removing entries, so no temporary file can be made
    // beside the photo. The block ends before the checks, which puts the rights back for them and
    // for TearDown.
    ModeGuard readOnly(folder_, 0555);
    written = ExportedPhotoFile::WriteJPEG(*RowCoded(16, 16), Item("IMG.jpg"), 80, 2, error);
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fixtures::ReadFile(Path("IMG.jpg")), "old photo");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"IMG.jpg"});
}

TEST_F(ExportedPhotoFileTest, WriteJPEGOnAFullDiskKeepsTheOldFile) {
  const std::string old(2000, 'o');
  fixtures::WriteFile(Path("IMG.jpg"), old);
  // Noise compresses badly, so the JPEG outgrows the 300 bytes allowed below.
  auto pic = fixtures::NoisyPicture(120, 120, 99);
  bool written;
  std::string error;
  {
    // Nothing else may write a file (test output included) while it holds.
    FileSizeLimit full(300);
    written = ExportedPhotoFile::WriteJPEG(*pic, Item("IMG.jpg"), 90, 3, error);
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(fixtures::ReadFile(Path("IMG.jpg")), old);
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"IMG.jpg"});
}

TEST_F(ExportedPhotoFileTest, WriteJPEGOntoAFolderFails) {
  // A folder under the photo's name, with something in it: the write has to fail without replacing
  // or emptying it.
  fs::create_directory(Path("IMG.jpg"));
  fixtures::WriteFile(Path("IMG.jpg/inside"), "kept");
  std::string error;
  EXPECT_FALSE(ExportedPhotoFile::WriteJPEG(*RowCoded(16, 16), Item("IMG.jpg"), 80, 2, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(Path("IMG.jpg")));
  EXPECT_EQ(fixtures::ReadFile(Path("IMG.jpg/inside")), "kept");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"IMG.jpg"});
}

TEST_F(ExportedPhotoFileTest, WriteJPEGThroughALinkedFolder) {
  fs::create_directory(Path("real"));
  fs::create_directory_symlink(Path("real"), Path("link"));
  std::string error;
  ASSERT_TRUE(ExportedPhotoFile::WriteJPEG(*RowCoded(16, 16), fw::FolderItem(Path("link/IMG.jpg")), 80, 2, error))
      << error;
  EXPECT_TRUE(fs::is_regular_file(Path("real/IMG.jpg")));
  EXPECT_TRUE(NoTemporaryIn(Path("real")));
}

TEST_F(ExportedPhotoFileTest, WriteJPEGIntoAMissingFolderFails) {
  std::string error;
  EXPECT_FALSE(ExportedPhotoFile::WriteJPEG(*RowCoded(16, 16), fw::FolderItem(Path("gone/IMG.jpg")), 80, 2, error));
  EXPECT_NE(error.find("gone"), std::string::npos) << error;
  EXPECT_TRUE(Entries(folder_).empty());
}

// --- CopyBytes -------------------------------------------------------------------

TEST_F(ExportedPhotoFileTest, CopyBytesCopiesByteForByteAndReplaces) {
  std::string bytes;
  uint32_t state = 7;
  // A fixed generator gives the same bytes in each run; the unsigned product wraps, which is well
  // defined. The byte is taken from bit 16 up because the low bits of such a generator repeat
  // after short cycles.
  for (int i = 0; i < 300000; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 16));
  }
  // Makes sure of one NUL byte, at which copying by string functions would stop.
  bytes[10] = '\0';
  fs::create_directory(Path("src"));
  fs::create_directory(Path("out"));
  fixtures::WriteFile(Path("src/IMG_0001.JPG"), bytes);
  fixtures::WriteFile(Path("out/IMG_0001.JPG"), "an older copy");
  std::string error;
  ASSERT_TRUE(ExportedPhotoFile::CopyBytes(Item("src/IMG_0001.JPG"), Item("out/IMG_0001.JPG"), 5, error)) << error;
  EXPECT_EQ(fixtures::ReadFile(Path("out/IMG_0001.JPG")), bytes);
  EXPECT_EQ(fixtures::ReadFile(Path("src/IMG_0001.JPG")), bytes);
  EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"IMG_0001.JPG"});
}

TEST_F(ExportedPhotoFileTest, CopyBytesRefusesWhatIsNoFile) {
  fs::create_directory(Path("out"));
  fixtures::WriteFile(Path("out/IMG.JPG"), "old photo");
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("dir"));
  for (const char* source : {"fifo", "dir", "missing"}) {
    SCOPED_TRACE(source);
    std::string error;
    // A FIFO with no writer would block a plain open for ever.
    EXPECT_FALSE(ExportedPhotoFile::CopyBytes(Item(source), Item("out/IMG.JPG"), 1, error));
    EXPECT_FALSE(error.empty());
    // The reason must fit what is there: a FIFO is no folder.
    if (std::string(source) == "fifo") {
      EXPECT_EQ(error.find("directory"), std::string::npos) << error;
    }
    std::string fresh;
    // The same source with a target that isn't there yet: no empty file may be left in its place,
    // which the listing of the folder shows at the end.
    EXPECT_FALSE(ExportedPhotoFile::CopyBytes(Item(source), Item("out/NEW.JPG"), 1, fresh));
  }
  EXPECT_EQ(fixtures::ReadFile(Path("out/IMG.JPG")), "old photo");
  EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"IMG.JPG"});
}

TEST_F(ExportedPhotoFileTest, CopyBytesOfAnUnreadableFileFails) {
  if (IsRoot()) GTEST_SKIP() << "root reads unreadable files";
  fixtures::WriteFile(Path("secret.jpg"), "bytes");
  fs::create_directory(Path("out"));
  bool copied;
  std::string error;
  {
    // Mode 0 makes the open for reading fail; the guard gives the rights back before the checks.
    ModeGuard unreadable(Path("secret.jpg"), 0);
    copied = ExportedPhotoFile::CopyBytes(Item("secret.jpg"), Item("out/secret.jpg"), 1, error);
  }
  EXPECT_FALSE(copied);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Entries(Path("out")).empty());
}

// --- PaddingCrop -----------------------------------------------------------------

TEST_F(ExportedPhotoFileTest, PaddingCropCutsThePaddingAway) {
  auto source = RowCoded(320, 240);
  // The order is top padding, left padding, height, width. Height and width include the padding,
  // so 240 - 8 gives 232 rows, and the last of them, 231, is source row 239.
  auto cut = ExportedPhotoFile::PaddingCrop(source, 8, 0, 240, 320);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Width(), 320);
  EXPECT_EQ(cut->Height(), 232);
  for (int x : {0, 100, 319}) {
    EXPECT_EQ(cut->RGBSurface().Pixel(x, 0), source->RGBSurface().Pixel(x, 8));
    EXPECT_EQ(cut->RGBSurface().Pixel(x, 231), source->RGBSurface().Pixel(x, 239));
  }

  auto left = ExportedPhotoFile::PaddingCrop(source, 0, 4, 240, 320);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->Width(), 316);
  EXPECT_EQ(left->Height(), 240);
  EXPECT_EQ(left->RGBSurface().Pixel(0, 5), source->RGBSurface().Pixel(4, 5));

  auto small = ExportedPhotoFile::PaddingCrop(RowCoded(176, 132), 2, 0, 132, 176);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Width(), 176);
  EXPECT_EQ(small->Height(), 130);
}

TEST_F(ExportedPhotoFileTest, PaddingCropWithoutPaddingIsThePictureItself) {
  auto source = RowCoded(32, 24);
  // Compares the pointers, so the very same picture must come back and not a copy of it.
  EXPECT_EQ(ExportedPhotoFile::PaddingCrop(source, 0, 0, 24, 32), source);
  // Negative paddings count as 0, and then the size of 10 by 10 isn't applied either.
  EXPECT_EQ(ExportedPhotoFile::PaddingCrop(source, -3, -1, 10, 10), source);
  EXPECT_FALSE(ExportedPhotoFile::PaddingCrop(nullptr, 8, 0, 240, 320));
}

TEST_F(ExportedPhotoFileTest, PaddingCropIsClippedToThePicture) {
  auto source = RowCoded(320, 240);
  struct Case {
    int32_t vPad, hPad, height, width;
    int expectedWidth, expectedHeight;  // 0: nothing is left
  };
  // Height and width count from the picture's top left corner before the cut, so height 100 with
  // padding 8 keeps rows 8 to 99, 92 in all. Values above 240 and 320 are held to the picture. The
  // rows with INT32_MAX and INT32_MIN catch sums and differences made in 32 bits: INT32_MIN - 8
  // doesn't fit and could wrap to a large positive height.
  const std::vector<Case> cases = {
      {8, -5, 240, 320, 320, 232},            // a negative padding cuts nothing
      {-8, 6, 240, 320, 314, 240},
      {8, 0, 1000, 1000, 320, 232},           // the record claims more than the picture has
      {8, 0, 100, 320, 320, 92},              // and less
      {8, 0, INT32_MAX, INT32_MAX, 320, 232},
      {240, 0, 240, 320, 0, 0},               // the padding is the whole picture
      {500, 500, 240, 320, 0, 0},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0},
      {8, 0, 0, 0, 0, 0},                     // a record without a size
      {8, 0, INT32_MIN, INT32_MIN, 0, 0},
      {INT32_MIN, 4, 240, 320, 316, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vPad << " " << c.hPad << " " << c.height << " " << c.width);
    auto cut = ExportedPhotoFile::PaddingCrop(source, c.vPad, c.hPad, c.height, c.width);
    // Width 0 in the table stands for a null result, not for a picture of size 0.
    if (c.expectedWidth == 0) {
      EXPECT_FALSE(cut);
      continue;
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Width(), c.expectedWidth);
    EXPECT_EQ(cut->Height(), c.expectedHeight);
  }
}

// --- PhotoDate and DateStamp --------------------------------------------------------

class ExportedPhotoFileDateTest : public ExportedPhotoFileTest {
 protected:
  void SetUp() override {
    ExportedPhotoFileTest::SetUp();
    // Redim takes the highest indexes: photos 0 to 2, columns 0 to 5. PhotoDate reads column 2 for
    // a false flag and column 3 for a true one.
    Module1::aImageInfo.Redim(2, 5);
    Module1::aImageInfo(0, 2) = 0;
    Module1::aImageInfo(0, 3) = 0;
    Module1::aImageInfo(1, 2) = 100000;       // 1904-01-02 03:46:40
    Module1::aImageInfo(1, 3) = 3000000000u;  // above 2^31: 1999-01-24 05:20:00
  }

  int64_t ModificationTime(const std::string& name) const {
    struct stat st;
    if (::stat(Path(name).c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec);
  }
};

TEST_F(ExportedPhotoFileDateTest, PhotoDateReadsTheColumnTheFlagNames) {
  EXPECT_EQ(ExportedPhotoFile::PhotoDate(1, false).TotalSeconds(), 100000.0);
  // As a signed 32-bit number 3000000000 would be -1294967296.
  EXPECT_EQ(ExportedPhotoFile::PhotoDate(1, true).TotalSeconds(), 3000000000.0);

  const fw::Date epoch = ExportedPhotoFile::PhotoDate(0, false);
  EXPECT_EQ(epoch.Year(), 1904);
  EXPECT_EQ(epoch.Month(), 1);
  EXPECT_EQ(epoch.Day(), 1);
  EXPECT_EQ(epoch.Hour(), 0);
  EXPECT_EQ(epoch.Minute(), 0);

  // Read as unsigned: a signed read would land before 1904.
  const fw::Date late = ExportedPhotoFile::PhotoDate(1, true);
  EXPECT_GT(late.TotalSeconds(), 0);
  EXPECT_EQ(late.Year(), 1999);
  EXPECT_EQ(late.Month(), 1);
  EXPECT_EQ(late.Day(), 24);
  EXPECT_EQ(late.Hour(), 5);
  EXPECT_EQ(late.Minute(), 20);
}

TEST_F(ExportedPhotoFileDateTest, PhotoDateOutsideTheTableIsNoCrash) {
  for (int32_t photo : {-1, 3, INT32_MAX}) {
    // Photo 3 is the first past the table's last index of 2. The result is the zero date, the same
    // as photo 0's stored one, so the seconds alone don't tell an unknown photo from that one.
    EXPECT_EQ(ExportedPhotoFile::PhotoDate(photo, false).TotalSeconds(), 0.0) << photo;
    EXPECT_EQ(ExportedPhotoFile::PhotoDate(photo, true).TotalSeconds(), 0.0) << photo;
  }
  // A table too narrow for the date columns.
  Module1::aImageInfo.Redim(2, 2);
  // Photo 1 still has a row, but the last column is now 2 and the true flag needs column 3.
  EXPECT_EQ(ExportedPhotoFile::PhotoDate(1, true).TotalSeconds(), 0.0);
}

TEST_F(ExportedPhotoFileDateTest, DateStampSetsTheModificationTime) {
  fixtures::WriteFile(Path("IMG.jpg"), "photo");
  ExportedPhotoFile::DateStamp(Item("IMG.jpg"), 1, true);
  EXPECT_EQ(ModificationTime("IMG.jpg"), ExportedPhotoFile::PhotoDate(1, true).ToUnixTime());
  EXPECT_GT(ModificationTime("IMG.jpg"), 0);

  ExportedPhotoFile::DateStamp(Item("IMG.jpg"), 1, false);
  // A date in 1904 lies before 1970, so the Unix time is negative here and the stamp must carry
  // its sign.
  EXPECT_EQ(ModificationTime("IMG.jpg"), ExportedPhotoFile::PhotoDate(1, false).ToUnixTime());
  EXPECT_EQ(fixtures::ReadFile(Path("IMG.jpg")), "photo");
}

TEST_F(ExportedPhotoFileDateTest, DateStampLeavesAMissingTargetAndAnUnknownPhotoAlone) {
  ExportedPhotoFile::DateStamp(Item("missing.jpg"), 1, true);
  EXPECT_FALSE(fs::exists(Path("missing.jpg")));

  fixtures::WriteFile(Path("IMG.jpg"), "photo");
  ExportedPhotoFile::DateStamp(Item("IMG.jpg"), 1, true);
  const int64_t stamped = ModificationTime("IMG.jpg");
  // PhotoDate gives the zero date for these photos, and stamping with it would move the file to
  // 1904. The time set from photo 1 must stay.
  for (int32_t photo : {-1, 3}) {
    ExportedPhotoFile::DateStamp(Item("IMG.jpg"), photo, false);
    EXPECT_EQ(ModificationTime("IMG.jpg"), stamped) << photo;
  }
}

}  // namespace

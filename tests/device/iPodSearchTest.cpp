/*
 * Checks how devices get into the menu and how their database is read: the search over volumes and
 * copied iOS files, the name in a database record, and the inflating of a compressed database. The
 * search tests present scratch folders as volumes or write copies into a private temporary folder,
 * set the shared Module1 and MobileDevice values, run FindiPod, and then compare those values with
 * what the recording menu and windows took down. Because that state is static, it has to be set
 * after the fixture's reset and before the search. The small builders at the top and before the
 * conversion tests compose the database bytes, valid or damaged.
 */
#include "device/iPodSearch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceWindows.h"
#include "device/MobileDevice.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "tests/bridge/RecordingWindows.h"
#include "tests/device/DeviceTestSupport.h"

namespace {

using devtest::DeviceTest;

// The value goes through uint32_t so that a negative one shifts as its plain bit pattern: 500
// gives F4 01 00 00, and -2 gives FE FF FF FF.
std::string LittleEndian32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// UTF-16 little-endian of ASCII text.
std::string Utf16(const std::string& ascii) {
  // Two bytes for each letter, so "Kevin" takes 10 bytes; the name records count their length in
  // these bytes, not in letters.
  std::string s;
  for (char c : ascii) {
    s.push_back(c);
    s.push_back('\0');
  }
  return s;
}

// A string record: tag, 24 bytes, the length at 28, 8 bytes, the text at 40.
std::string NameRecord(int32_t length, const std::string& text) {
  // The length is written as given and never compared with the text, so a test can claim 500 bytes
  // over a text of 10. The parts before the text add up to 4 + 24 + 4 + 8 = 40.
  std::string r = "mhod" + std::string(24, '\x11') + LittleEndian32(length) + std::string(8, '\x22');
  return r + text;
}

// An iTunesDB whose first playlist record is followed by record.
std::string ITunesDB(const std::string& record) {
  // The filler bytes are control values, so no tag can turn up in them by accident. The parts
  // before the record take 104, 96 and 108 bytes, which puts "mhyp" at offset 200 and the record
  // at 308.
  return "mhbd" + std::string(100, '\x01') + "mhsd" + std::string(92, '\x02') + "mhyp" + std::string(104, '\x03') +
         record + "mhip" + std::string(60, '\x04');
}

class FindiPodTest : public DeviceTest {};

// The plain folder between the two iPods shows that rows and volume indexes run apart: row 1
// belongs to the third presented volume.
TEST_F(FindiPodTest, ListsEveryiPodVolumeInVolumeOrderAndStartsOneLoad) {
  const std::string alpha = MakeVolume("Alpha", true);
  const std::string plain = MakeVolume("Plain", false);
  const std::string bravo = MakeVolume("Bravo", true);
  PresentVolumes({alpha, plain, bravo});
  menu_.rows = {"stale row"};
  Module1::FindiPod();

  // Plain keeps its place in the volume count. With three volumes of the machine's own, Alpha is
  // 3, Plain 4 and Bravo 5.
  const int32_t first = systemVolumes_, second = systemVolumes_ + 2;
  EXPECT_EQ(menu_.rows, (std::vector<std::string>{"Alpha", "Bravo"}));
  EXPECT_EQ(Module1::aAvailableiPods.UBound(), fw::VolumeCount());
  EXPECT_EQ(Module1::aAvailableiPods(0), first);
  EXPECT_EQ(Module1::aAvailableiPods(1), second);
  EXPECT_EQ(Module1::aAvailableiPodPaths(0), alpha);
  EXPECT_EQ(Module1::aAvailableiPodPaths(1), bravo);
  EXPECT_EQ(Module1::aAvailableiPodPaths(2), "");
  EXPECT_EQ(menu_.listIndex, 0);
  EXPECT_TRUE(Module1::iPodFound);
  EXPECT_FALSE(Module1::lookingForiPods);
  EXPECT_EQ(Module1::currentiPod, first);
  EXPECT_EQ(Module1::currentiPodPath, alpha);
  // The first iPod is current before its row is chosen, so the menu's own
  // change handler has no new device to load: the search's start is the one.
  ASSERT_EQ(menu_.currentWhenChosen.size(), 1u);
  EXPECT_EQ(menu_.currentWhenChosen[0], std::make_pair(first, alpha));
  EXPECT_EQ(menu_.loads, 1);
  EXPECT_TRUE(windows_.messages.empty());

  ASSERT_NE(Module1::ChosenVolume(), nullptr);
  EXPECT_EQ(Module1::ChosenVolume()->NativePath(), alpha);
  // Setting the field directly bypasses SetListIndex, and currentiPod stays with Alpha, so
  // ChosenVolume can only have gone by the menu's row.
  menu_.listIndex = 1;
  EXPECT_EQ(Module1::ChosenVolume()->NativePath(), bravo);
  EXPECT_EQ(Module1::VolumeIndexOf(bravo), second);
}

// The volumes change here without a new search, so the stored indexes are out of date and only the
// stored path still tells which volume a row meant.
TEST_F(FindiPodTest, ChosenVolumeIsFoundByItsMountPointAfterOthersLeave) {
  const std::string alpha = MakeVolume("Alpha", true);
  const std::string bravo = MakeVolume("Bravo", true);
  PresentVolumes({alpha, bravo});
  Module1::FindiPod();
  menu_.listIndex = 1;

  // The search noted Bravo one above systemVolumes_; with Alpha gone it sits at systemVolumes_
  // itself, and the old index would lie past the end.
  PresentVolumes({bravo});  // Alpha left: Bravo's index moved down
  ASSERT_NE(Module1::ChosenVolume(), nullptr);
  EXPECT_EQ(Module1::ChosenVolume()->NativePath(), bravo);
  EXPECT_EQ(Module1::VolumeIndexOf(bravo), systemVolumes_);
  EXPECT_EQ(Module1::VolumeIndexOf(alpha), -1);

  // Row 1 still means Bravo, which is no longer mounted. The answer is null, not the volume that
  // happens to be there.
  PresentVolumes({alpha});
  EXPECT_EQ(Module1::ChosenVolume(), nullptr);
  // No choice at all, the first row past the two found, and one far beyond: each gives null
  // instead of reading out of range.
  for (int row : {-1, 2, 100}) {
    menu_.listIndex = row;
    EXPECT_EQ(Module1::ChosenVolume(), nullptr) << row;
  }
  EXPECT_EQ(Module1::VolumeIndexOf(""), -1);
}

// Both folders have the iPod's directories, so the remote mark alone sets them apart. The skipped
// volume still counts, which puts Local at systemVolumes_ + 1.
TEST_F(FindiPodTest, NetworkVolumesAreNeverTakenForAniPod) {
  const std::string remote = MakeVolume("Shared", true);
  const std::string local = MakeVolume("Local", true);
  PresentVolumes({remote, local});
  MarkRemote(remote);
  Module1::FindiPod();
  EXPECT_EQ(menu_.rows, std::vector<std::string>{"Local"});
  EXPECT_EQ(Module1::aAvailableiPods(0), systemVolumes_ + 1);
  EXPECT_EQ(Module1::currentiPodPath, local);
}

TEST_F(FindiPodTest, NoDeviceLeavesAnEmptyMenuAndStartsNothing) {
  PresentVolumes({MakeVolume("Plain", false)});
  // Values left from an earlier device. A search that finds nothing empties the menu but must
  // leave these as they are.
  Module1::currentiPod = 7;
  Module1::currentiPodPath = "/media/earlier";
  menu_.rows = {"Old iPod"};
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_EQ(menu_.listIndex, -1);
  EXPECT_FALSE(Module1::iPodFound);
  EXPECT_TRUE(Module1::lookingForiPods);
  EXPECT_EQ(menu_.loads, 0);
  EXPECT_EQ(Module1::currentiPod, 7);
  EXPECT_EQ(Module1::currentiPodPath, "/media/earlier");
}

TEST_F(FindiPodTest, AConnectedDeviceWithoutCopiesScansVolumesAndStillLoads) {
  // Connected but not databaseReady: there are no copies to list, so the search falls back to the
  // volumes and starts the load for the device even when no row comes of it.
  MobileDevice::connected = true;
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_EQ(menu_.loads, 1);

  PresentVolumes({MakeVolume("Alpha", true)});
  Module1::FindiPod();
  EXPECT_EQ(menu_.rows, std::vector<std::string>{"Alpha"});
  // Up from 1 to 2: finding a volume while a device is connected still makes one load for the
  // search, not one for each.
  EXPECT_EQ(menu_.loads, 2);
}

TEST_F(FindiPodTest, WithoutAMenuTheSharedStateIsStillFilled) {
  // TearDown unregisters the same menu once more, so a second Unregister has to be harmless.
  DeviceMenu::Unregister(&menu_);
  const std::string alpha = MakeVolume("Alpha", true);
  PresentVolumes({alpha});
  Module1::FindiPod();
  EXPECT_TRUE(Module1::iPodFound);
  EXPECT_FALSE(Module1::lookingForiPods);
  EXPECT_EQ(Module1::currentiPod, systemVolumes_);
  EXPECT_EQ(Module1::aAvailableiPodPaths(0), alpha);
  // With no menu there is no row to ask for, yet the one iPod found still counts as the chosen
  // volume.
  ASSERT_NE(Module1::ChosenVolume(), nullptr);
  EXPECT_EQ(Module1::ChosenVolume()->NativePath(), alpha);
}

class iOSDeviceRowTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Comes after the base SetUp, so that the reset made there cannot undo it.
    MobileDevice::displayiPhoneBuffer = true;
  }
  void TearDown() override {
    // These two are put back by hand so that no later test in the process starts with this one's
    // model or library kind.
    MobileDevice::PhotoLibraryIsSQL = false;
    MobileDevice::ModelName.clear();
    DeviceTest::TearDown();
  }
  // A copy in the temporary folder: the iTunesDB by default.
  void WriteCopy(const std::string& bytes, const std::string& name = "iTunesDB") {
    // The temporary folder lies under the XDG_RUNTIME_DIR that the fixture points into its scratch
    // folder, so copies never meet those of another test. A failed ASSERT leaves only this helper,
    // not the test that called it.
    auto temporary = fw::SpecialFolder::Temporary();
    ASSERT_NE(temporary, nullptr);
    fixtures::WriteFile(temporary->Child(name)->NativePath(), bytes);
  }
};

// Copies count as ready in two ways: connected together with databaseReady, or MobileDeviceFound
// alone. In both the iOS device takes the menu for itself although Alpha is mounted, and the
// volume results stay untouched.
TEST_F(iOSDeviceRowTest, ReadyCopiesListTheDeviceAloneByItsName) {
  PresentVolumes({MakeVolume("Alpha", true)});
  WriteCopy(ITunesDB(NameRecord(10, Utf16("Kevin"))));
  // The row depends on this file too: without a photo library no device is listed, whatever its
  // name record says.
  WriteCopy("the photo library", "Photo Database");
  Module1::currentiPod = 4;
  struct Case {
    const char* what;
    bool connected, databaseReady, copiedByTools;
  };
  for (const Case& c : {Case{"direct binding", true, true, false}, Case{"device tools", false, false, true}}) {
    MobileDevice::connected = c.connected;
    MobileDevice::databaseReady = c.databaseReady;
    Module1::MobileDeviceFound = c.copiedByTools;
    // The menu lives through both rounds. The search clears the rows itself, but the count of
    // loads would run on.
    menu_.loads = 0;
    Module1::FindiPod();
    EXPECT_EQ(menu_.rows, std::vector<std::string>{"Kevin"}) << c.what;
    EXPECT_EQ(menu_.listIndex, 0) << c.what;
    EXPECT_FALSE(Module1::iPodFound) << c.what;
    EXPECT_FALSE(Module1::lookingForiPods) << c.what;
    EXPECT_EQ(Module1::currentiPod, 4) << c.what;
    EXPECT_EQ(Module1::aAvailableiPodPaths(0), "") << c.what;
    EXPECT_EQ(menu_.loads, 1) << c.what;
  }
  // The iOS row is no volume.
  EXPECT_EQ(Module1::ChosenVolume(), nullptr);
}

// No copy at all is not an error: the search lists nothing and goes on to the load, unlike an
// unreadable copy, which ends it before that.
TEST_F(iOSDeviceRowTest, MissingCopyListsNothingButStillLoads) {
  Module1::MobileDeviceFound = true;
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_TRUE(Module1::lookingForiPods);
  EXPECT_EQ(menu_.loads, 1);
}

TEST_F(iOSDeviceRowTest, DamagedNameRecordsGiveTheDefaultNameWithoutAMessage) {
  Module1::MobileDeviceFound = true;
  WriteCopy("the photo library", "Photo Database");
  // One record claims 500 bytes, more than its block can hold; the other copy has no playlist tag
  // to start from. Each round overwrites the copy before it.
  for (const std::string& copy : {ITunesDB(NameRecord(500, Utf16("Kevin"))), std::string("no playlist here")}) {
    WriteCopy(copy);
    Module1::FindiPod();
    EXPECT_EQ(menu_.rows, std::vector<std::string>{"iPod"});
    EXPECT_FALSE(Module1::lookingForiPods);
  }
  EXPECT_TRUE(windows_.messages.empty());
}

TEST_F(iOSDeviceRowTest, UnreadableCopyEndsTheSearchWithItsPlace) {
  Module1::MobileDeviceFound = true;
  WriteCopy("the photo library", "Photo Database");
  auto temporary = fw::SpecialFolder::Temporary();
  ASSERT_NE(temporary, nullptr);
  // A folder in the file's place exists but cannot be read as a file, whatever rights the test
  // runs with.
  ASSERT_TRUE(temporary->Child("iTunesDB")->CreateAsFolder());
  Module1::FindiPod();
  EXPECT_EQ(windows_.messages, std::vector<std::string>{"NilObject in FindiPod_Mac"});
  EXPECT_TRUE(Module1::lookingForiPods);
  EXPECT_EQ(menu_.loads, 0);
}

// A phone never synced for music has no iTunesDB: its library is listed by
// what the bridge's device facts call it.
TEST_F(iOSDeviceRowTest, WithoutAMusicDatabaseTheDeviceGoesByItsModel) {
  struct Case {
    const char* what;
    bool sql;                // a Photos.sqlite came, else a Photo Database
    const char* model;
    const char* row;
  };
  for (const Case& c : {Case{"Photos.sqlite", true, "iPhone1,2", "iPhone1,2"},
                        Case{"Photo Database", false, "iPod1,1", "iPod1,1"},
                        Case{"no facts", true, "", "iOS device"},
                        Case{"facts not of one line", true, "iPhone\r\n3,1", "iPhone3,1"}}) {
    SCOPED_TRACE(c.what);
    auto temporary = fw::SpecialFolder::Temporary();
    ASSERT_NE(temporary, nullptr);
    // Clears what the round before left. Otherwise the Photo Database of the second case would
    // still be there for the cases that rely on PhotoLibraryIsSQL alone.
    fixtures::RemoveTree(temporary->NativePath());
    if (!c.sql) WriteCopy("the photo library", "Photo Database");
    MobileDevice::connected = MobileDevice::databaseReady = true;
    MobileDevice::PhotoLibraryIsSQL = c.sql;
    MobileDevice::ModelName = c.model;
    menu_.loads = 0;
    // Emptied so that the "No iTunesDB" entry looked for below must come from this round.
    windows_.log.clear();
    Module1::FindiPod();
    EXPECT_EQ(menu_.rows, std::vector<std::string>{c.row});
    EXPECT_EQ(menu_.listIndex, 0);
    EXPECT_FALSE(Module1::lookingForiPods);
    EXPECT_EQ(menu_.loads, 1);
    EXPECT_NE(windows_.log.find("No iTunesDB"), std::string::npos) << windows_.log;
  }
  EXPECT_TRUE(windows_.noDevice.empty());
  EXPECT_TRUE(windows_.messages.empty());
}

// Nothing of the photo library came: no row, and the no-device window (and
// the log) say what is missing.
TEST_F(iOSDeviceRowTest, ADeviceWhoseLibraryDidNotComeIsToldNotListed) {
  // The music database is good and names the device, which shows that a missing photo library by
  // itself keeps the row away.
  WriteCopy(ITunesDB(NameRecord(10, Utf16("Kevin"))));
  MobileDevice::connected = MobileDevice::databaseReady = true;
  MobileDevice::ModelName = "iPhone1,2";
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_TRUE(Module1::lookingForiPods);
  const std::string why = Module1::kNoPhotoLibraryCopied("iPhone1,2");
  EXPECT_EQ(windows_.noDevice, std::vector<std::string>{why});
  EXPECT_NE(why.find("/PhotoData/Photos.sqlite"), std::string::npos);
  EXPECT_NE(why.find("/Photos/Photo Database"), std::string::npos);
  EXPECT_NE(windows_.log.find(why), std::string::npos);

  // Through the device tool the failed copy is told by the tool's shell: only the log here.
  MobileDevice::connected = MobileDevice::databaseReady = false;
  Module1::MobileDeviceFound = true;
  windows_.noDevice.clear();
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_TRUE(windows_.noDevice.empty());
}

TEST_F(iOSDeviceRowTest, NoPrivateTemporaryFolderMeansNoRow) {
  // A temporary folder that is a link is refused.
  std::filesystem::create_directory(root_ + "/elsewhere");
  // Has to stand before the search asks for the temporary folder, which it expects under this name
  // in the runtime folder.
  std::filesystem::create_directory_symlink(root_ + "/elsewhere", root_ + "/run/kestrova-photo");
  fixtures::WriteFile(root_ + "/elsewhere/iTunesDB", ITunesDB(NameRecord(10, Utf16("Kevin"))));
  Module1::MobileDeviceFound = true;
  Module1::FindiPod();
  EXPECT_TRUE(menu_.rows.empty());
  EXPECT_TRUE(Module1::lookingForiPods);
}

// The cases fix the limits of a name record: 40 bytes of head and 472 of text fill 512 bytes, so
// 472 passes and 474, one UTF-16 unit more, gives the default name. A length of 0 is a valid empty
// name, not a damaged one.
TEST(ReadiPodNameTest, NameRecordCases) {
  // Ten bytes in all: an accented letter, a surrogate pair, a high surrogate without its partner,
  // and "A". The explicit sizes are needed because the zero bytes would otherwise end the literals
  // early. The lone surrogate becomes U+FFFD and must not swallow the "A" after it.
  std::string surrogates = std::string("\xE9\x00", 2) + std::string("\x3D\xD8\x00\xDE", 4) +
                           std::string("\x00\xD8", 2) + Utf16("A");
  struct Case {
    const char* what;
    std::string stretch;
    std::string name;
  };
  // In the odd length case 3 bytes hold "A" and half of "B", and the half unit becomes U+FFFD. The
  // split literal before "A" is needed because A is a hex digit and would be read as part of the
  // escape.
  const Case cases[] = {
      {"five letters in ten bytes", "mhyp" + std::string(20, 'p') + NameRecord(10, Utf16("Kevin") + "trailing"),
       "Kevin"},
      {"length 0", "mhyp" + NameRecord(0, Utf16("Kevin")), ""},
      {"the whole block", "mhyp" + NameRecord(472, Utf16(std::string(236, 'n'))), std::string(236, 'n')},
      {"length 500 runs past the block", "mhyp" + NameRecord(500, Utf16("Kevin")), "iPod"},
      {"length 474 runs past the block", "mhyp" + NameRecord(474, Utf16(std::string(237, 'n'))), "iPod"},
      {"negative length", "mhyp" + NameRecord(-2, Utf16("Kevin")), "iPod"},
      {"no mhod", "mhyp" + std::string(300, 'x'), "iPod"},
      {"mhod only in the next playlist", "mhyp" + std::string(40, 'x') + "mhyp" + NameRecord(10, Utf16("Kevin")),
       "iPod"},
      {"empty stretch", "", "iPod"},
      {"accent, pair, lone surrogate", "mhyp" + NameRecord(10, surrogates), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD" "A"},
      {"lone low surrogate", "mhyp" + NameRecord(2, std::string("\x00\xDC", 2)), "\xEF\xBF\xBD"},
      {"odd length", "mhyp" + NameRecord(3, Utf16("AB")), "A\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Module1::ReadiPodName(c.stretch), c.name) << c.what;
}

std::string Deflate(const std::string& data) {
  // compressBound gives the worst case; compress2 then sets size to the bytes really written, and
  // the string is cut to that. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), Z_BEST_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

// A zlib stream of one fixed-code block that inflates to at least n zero
// bytes in under a hundredth of that: a zero literal, then copies of 258
// bytes from one back (13 bits each). It has no check value: a reader that
// keeps to its cap stops long before the end.
std::string ZeroBomb(int64_t n) {
  // The two header bytes of a zlib stream. Read as one big-endian number they must divide by 31,
  // as 0x7801 = 31 * 991 does, or the reader stops before the first block.
  std::string out = "\x78\x01";
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int width) {  // LSB first
    // Fewer than 8 bits are left over from the call before, so the widths used here cannot
    // overflow the 32-bit store.
    bits |= value << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  // Huffman codes go most significant bit first.
  auto code = [&](uint32_t value, int width) {
    // One bit at a time from the top, since put by itself would send the lowest bit first and turn
    // the code around.
    for (int i = width - 1; i >= 0; --i) put((value >> i) & 1, 1);
  };
  put(1, 1);  // last block
  put(1, 2);  // fixed codes
  code(0x30, 8);  // literal 0
  // The literal is the first byte made, and copying from one back repeats it. For n = 600 the
  // count goes 1, 259, 517, 775: three copies, and 775 bytes made.
  for (int64_t made = 1; made < n; made += 258) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  code(0, 7);  // end of block
  // Fills the last byte with zero bits; without this the end of the block code could stay behind
  // in the store.
  if (count > 0) put(0, 8 - count);
  return out;
}

// Conversion works on two files alone, so this needs just a scratch folder and none of the device
// state.
class ConvertCDBTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fixtures::MakeTempFolder("kp-convert-cdb"); }
  void TearDown() override { fixtures::RemoveTree(dir_); }
  // A database header of h bytes that gives h at offset 4.
  static std::string Header(uint32_t h) {
    std::string header = "mhbd" + LittleEndian32(static_cast<int32_t>(h));
    // The filler changes from byte to byte, so a header copied with a shift or a gap would not
    // compare equal. Needs h of at least 8, the size of the tag and the length.
    for (size_t i = header.size(); i < h; ++i) header.push_back(static_cast<char>(i * 7));
    return header;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory order is not specified, so the names are sorted before comparing. The list shows
    // that a conversion leaves no working file behind, whether it succeeds or throws.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(ConvertCDBTest, CopiesTheHeaderAndInflatesTheRest) {
  // Records-like bytes that compress a few times over, as a database does.
  std::string body;
  // A fixed seed gives the same bytes on every run. One byte in four can take any value, the
  // others are letters from a to p.
  uint32_t seed = 12345;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245u + 12345u;
    body.push_back(static_cast<char>(i % 4 == 0 ? (seed >> 24) : 'a' + (seed >> 28)));
  }
  const std::string header = Header(244);
  fixtures::WriteFile(dir_ + "/iTunesCDB", header + Deflate(body));
  fixtures::WriteFile(dir_ + "/iTunesDB", "an older copy");

  Module1::ConvertCDB(fw::FolderItem(dir_ + "/iTunesCDB"), fw::FolderItem(dir_ + "/iTunesDB"));
  EXPECT_EQ(fixtures::ReadFile(dir_ + "/iTunesDB"), header + body);
  EXPECT_EQ(Names(), (std::vector<std::string>{"iTunesCDB", "iTunesDB"}));
}

TEST_F(ConvertCDBTest, InflatesFarPastItsOwnSize) {
  // A database of mostly empty records compresses more than 20 times over;
  // only the fixed cap bounds it.
  const std::string body = std::string(1 << 20, '\0') + "last record";
  const std::string header = Header(244);
  fixtures::WriteFile(dir_ + "/iTunesCDB", header + Deflate(body));
  Module1::ConvertCDB(fw::FolderItem(dir_ + "/iTunesCDB"), fw::FolderItem(dir_ + "/iTunesDB"));
  EXPECT_EQ(fixtures::ReadFile(dir_ + "/iTunesDB"), header + body);
  EXPECT_EQ(Names(), (std::vector<std::string>{"iTunesCDB", "iTunesDB"}));
}

TEST_F(ConvertCDBTest, DamagedSourcesWriteNothing) {
  const std::string body = "the rest of the database";
  std::string beyond = Header(244) + Deflate(body);
  // Overwrites the length at offset 4 with one more than the whole file holds, the smallest value
  // that is out of range.
  beyond.replace(4, 4, LittleEndian32(static_cast<int32_t>(beyond.size() + 1)));
  std::string badStream = Header(244) + Deflate(body);
  // The header ends at 244 and the zlib header takes 244 and 245, so 246 starts the first block.
  // Its low three bits are the last-block flag and the type; all ones give type 3, which deflate
  // reserves.
  badStream[246] = static_cast<char>(0xFF);  // a block type that does not exist
  struct Case {
    const char* what;
    std::string source;
  };
  // "Cut off" has one of the four length bytes. The last case asks for one byte over the cap,
  // 268435457, from a stream of under 2 MB.
  const Case cases[] = {
      {"header length past the end", beyond},
      {"header length cut off", "mhbd\x10"},
      {"no zlib stream", Header(244) + "plain bytes, not compressed"},
      {"damaged zlib stream", badStream},
      {"no body", Header(244)},
      {"inflates past 256 MiB", Header(244) + ZeroBomb((int64_t{256} << 20) + 1)},
  };
  for (const Case& c : cases) {
    fixtures::WriteFile(dir_ + "/iTunesCDB", c.source);
    // Written anew each round, so finding it unchanged afterwards proves that this very source
    // left the target alone.
    fixtures::WriteFile(dir_ + "/iTunesDB", "an older copy");
    EXPECT_THROW(Module1::ConvertCDB(fw::FolderItem(dir_ + "/iTunesCDB"), fw::FolderItem(dir_ + "/iTunesDB")),
                 fw::IOException)
        << c.what;
    EXPECT_EQ(fixtures::ReadFile(dir_ + "/iTunesDB"), "an older copy") << c.what;
    EXPECT_EQ(Names(), (std::vector<std::string>{"iTunesCDB", "iTunesDB"})) << c.what;
  }
  // A source that is not there is told apart from a damaged one by its exception type.
  EXPECT_THROW(Module1::ConvertCDB(fw::FolderItem(dir_ + "/missing"), fw::FolderItem(dir_ + "/iTunesDB")),
               fw::NilObjectException);
}

}  // namespace

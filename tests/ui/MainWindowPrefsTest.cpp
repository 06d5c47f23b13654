/*
 * Checks how the main window saves its frame and settings and reads them back, down to single
 * bytes. PrefsFile builds a preferences file independently of the program, so reader and writer
 * are each held against a second description of the layout. A typical test plants a file, resets
 * the Module1 globals, opens the window, which reads the file, and then looks at the window, the
 * globals and the recorded messages. Forgetting the window instance plays the part of a restart:
 * the next Open() builds a new window and reads again. The later tests cover damaged, unreadable
 * and unwritable files, where existing data must survive.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/App.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/ScreenArea.h"
#include "framework/widgets/Window.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

// A file that is missing or cannot be opened gives an empty string, so a comparison fails plainly
// and nothing is thrown.
std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces any earlier content; the stream closes on return, so the program sees the complete
// file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// The preferences file written field by field, apart from the program's writer.
struct PrefsFile {
  // Except for the version and maximised, these values differ from the defaults that
  // RestoreDefaults writes, for example quality 55 against 80. A setting that was not read from
  // the file is therefore noticed.
  std::string version = "1.0.0";
  int left = 100, top = 80, width = 800, height = 600;
  bool maximised = false, copyOver = false, autoCheck = false;
  int listWidth = 150;
  bool scale = false, changeChars = false, oldSearch = true, backColor = true;
  int red = 1, green = 2, blue = 3, folderType = 0;
  bool thumbs = false;
  int quality = 55;
  bool dontShow = true, overrideNames = true, digiDate = true;
  // The last two flags are optional: 25 fields make 43 bytes with this version string, 24 make 42
  // and 23 make 41.
  int fields = 25;  // 23, 24 or 25

  std::string Bytes() const {
    std::string b;
    // Two bytes, high byte first, negative numbers in two's complement: 800 becomes 03 20 and
    // -5000 becomes EC 78. Bits above the sixteenth are lost, so callers stay within 16 bits.
    auto s16 = [&](int v) {
      b.push_back(static_cast<char>((v >> 8) & 0xFF));
      b.push_back(static_cast<char>(v & 0xFF));
    };
    auto flag = [&](bool v) { b.push_back(v ? 1 : 0); };
    // The version is stored as one length byte followed by its characters, so its length shifts
    // the offset of everything after it. With "1.0.0" the format number starts at offset 6.
    b.push_back(static_cast<char>(version.size()));
    b += version;
    s16(1);
    s16(left), s16(top), s16(width), s16(height);
    flag(maximised), flag(copyOver), flag(autoCheck);
    s16(listWidth);
    flag(scale), flag(changeChars), flag(oldSearch), flag(backColor);
    // The two zeros after the folder type are the reserved fields at offsets 33 and 35.
    s16(red), s16(green), s16(blue), s16(folderType), s16(0), s16(0);
    flag(thumbs);
    s16(quality);
    flag(dontShow);
    if (fields >= 24) flag(overrideNames);
    if (fields >= 25) flag(digiDate);
    return b;
  }
};

class MainWindowPrefsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static App app;
    (void)app;
  }

  // Opens no window, so that a test can first plant the file which the opening is to read.
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/kp-prefs-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Overwrites whatever the previous test left in the variable, which TearDown does not put
    // back.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    prefsPath_ = dir_ + "/Kestrova Photo Prefs";
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
  }

  void TearDown() override {
    // Drops the window so that the next test opens a new one. The check avoids forgetting a window
    // that was never opened.
    if (MainWindow::Exists()) fw::ImplicitInstance<MainWindow>::Forget();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Opens the main window, whose open step reads the file.
  MainWindow& Open() { return MainWindow::Instance(); }

  // The names in the preferences folder, sorted.
  std::vector<std::string> Entries() const {
    // Bare names of the top level only. The directory iterator promises no order, hence the sort
    // before lists are compared.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_, prefsPath_;
};

TEST_F(MainWindowPrefsTest, WrittenLayoutIsBigEndianAndFixed) {
  MainWindow& w = Open();
  w.SetLeft(100);
  w.SetTop(80);
  w.SetWidth(800);
  w.SetHeight(600);
  // The two bytes differ, so a swapped order would read as 0x5501. The value, 341, also lies above
  // the limit of 100 applied on reading, which shows that writing does not clamp it.
  Module1::jpegQualityValue = 0x0155;
  Module1::winColorBlue = 255;
  w.WritePrefs();

  std::string b = ReadBytes(prefsPath_);
  ASSERT_EQ(b.size(), 43u);  // version "1.0.0": 1 + 5 + 37
  // The literal is split because a hex escape takes in every hex digit that follows; joined up,
  // the 1 would become part of the length byte.
  EXPECT_EQ(b.substr(0, 6), std::string("\x05" "1.0.0"));
  // Goes through uint8_t because char may be signed, and a byte such as FF would otherwise spread
  // its sign over the high byte.
  auto at16 = [&](size_t off) { return (static_cast<uint8_t>(b[off]) << 8) | static_cast<uint8_t>(b[off + 1]); };
  EXPECT_EQ(at16(6), 1);        // format number
  EXPECT_EQ(at16(8), 100);      // left
  EXPECT_EQ(at16(10), 80);      // top
  EXPECT_EQ(at16(12), 800);     // width
  EXPECT_EQ(at16(14), 600);     // height
  // The start width of the album list, which this test leaves untouched.
  EXPECT_EQ(at16(19), 133);     // album list width
  EXPECT_EQ(at16(29), 255);     // blue
  EXPECT_EQ(at16(33), 0);       // reserved
  EXPECT_EQ(at16(35), 0);       // reserved
  EXPECT_EQ(b[37], 1);          // loadThumbnails
  EXPECT_EQ(at16(38), 0x0155);  // quality, as it stands
  EXPECT_EQ(b[40], 0);
}

TEST_F(MainWindowPrefsTest, RoundTripRestoresFrameAndSettings) {
  {
    MainWindow& w = Open();
    w.SetLeft(100);
    w.SetTop(80);
    w.SetWidth(800);
    w.SetHeight(600);
    w.isMaximised = true;
    w.ScalePreviewToFit = false;
    w.MoveWindowControls(210);
    Module1::CopyOverOrig = false;
    Module1::ChangeCharsForPC = false;
    Module1::UseOldiPodSearch = true;
    Module1::CopyDestFolderType = 0;
    Module1::jpegQualityValue = 42;
    Module1::overrideiPhotoNames = true;
    Module1::useDigiDate = true;
    w.WritePrefs();
    fw::ImplicitInstance<MainWindow>::Forget();
  }
  // Wipes the globals set above, so the values checked below can only have come from the file.
  Module1::ResetToStartValues();
  MainWindow& w = Open();
  EXPECT_EQ(w.Left(), 100);
  EXPECT_EQ(w.Top(), 80);
  EXPECT_EQ(w.Width(), 800);
  EXPECT_EQ(w.Height(), 600);
  // Taking the stored size must not count as a resize after the zoom.
  EXPECT_TRUE(w.isMaximised);
  EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), 210);
  EXPECT_FALSE(w.ScalePreviewToFit);
  EXPECT_FALSE(w.ScaleToFitCheckbox.Value());
  EXPECT_FALSE(Module1::CopyOverOrig);
  EXPECT_FALSE(Module1::ChangeCharsForPC);
  EXPECT_TRUE(Module1::UseOldiPodSearch);
  EXPECT_EQ(Module1::CopyDestFolderType, 0);
  EXPECT_EQ(Module1::jpegQualityValue, 42);
  EXPECT_TRUE(Module1::overrideiPhotoNames);
  EXPECT_TRUE(Module1::useDigiDate);
  EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());
}

// A stored frame is taken only where its title bar can be seen and grabbed
// on the screens as they are; else the window keeps the frame it opens with.
TEST_F(MainWindowPrefsTest, FrameIsTakenOnlyWhenItFitsTheScreens) {
  // With a second screen, a frame pushed off the first could still be visible on the other, and
  // the expected refusals would not hold.
  if (fw::Window::ScreenCount() != 1) GTEST_SKIP() << "the cases are laid out for one screen";
  const fw::ScreenArea s = fw::AvailableScreenArea(0);
  ASSERT_GE(s.width, 689 + 1);
  ASSERT_GE(s.height, 300 + 1);
  // The opening position is taken from a window opened without a file. The opening size, 689 x
  // 500, is written out in the checks.
  int defaultLeft, defaultTop;
  {
    MainWindow& w = Open();
    defaultLeft = w.Left(), defaultTop = w.Top();
    fw::ImplicitInstance<MainWindow>::Forget();
  }
  // Both edges are exclusive, one past the last pixel of the usable area.
  const int right = s.left + s.width, bottom = s.top + s.height;
  struct Case {
    const char* what;
    int left, top, width, height;
    bool accepted;
  };
  // At least 100 pixels must remain inside the right and bottom edges. On an area 1920 wide
  // starting at 0, left 1820 leaves 100 columns and is taken, while 1821 leaves 99 and is refused.
  // Hanging off the left by 200 is fine, as 489 of the 689 columns still show. The size must lie
  // between 689 x 300 and the screen's own.
  const Case cases[] = {
      {"fits", s.left + 10, s.top + 20, 689, 300, true},
      {"the whole screen", s.left, s.top, s.width, s.height, true},
      {"partly off the left", s.left - 200, s.top, 689, 300, true},
      {"just fitting at the right edge", right - 100, s.top, 689, 300, true},
      {"one pixel further right", right - 99, s.top, 689, 300, false},
      {"just fitting at the bottom", s.left, bottom - 100, 689, 300, true},
      {"one pixel lower", s.left, bottom - 99, 689, 300, false},
      {"32767 x 32767", s.left, s.top, 32767, 32767, false},
      {"wider than the screen", s.left, s.top, s.width + 1, 300, false},
      {"-5000 left", -5000, s.top + 20, 689, 300, false},
      {"top below the screens", s.left, bottom + 1, 689, 300, false},
      {"negative top", s.left, s.top - 50, 689, 300, false},
      {"narrower than the minimum", s.left, s.top, 688, 500, false},
      {"lower than the minimum", s.left, s.top, 700, 299, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrefsFile f;
    f.left = c.left, f.top = c.top, f.width = c.width, f.height = c.height;
    // Set in every case, so the check below can show that a refused frame takes its maximised
    // state with it.
    f.maximised = true;
    f.quality = 61;
    WriteBytes(prefsPath_, f.Bytes());
    Module1::ResetToStartValues();
    MainWindow& w = Open();
    if (c.accepted) {
      EXPECT_EQ(w.Left(), c.left);
      EXPECT_EQ(w.Top(), c.top);
      EXPECT_EQ(w.Width(), c.width);
      EXPECT_EQ(w.Height(), c.height);
    } else {
      EXPECT_EQ(w.Left(), defaultLeft);
      EXPECT_EQ(w.Top(), defaultTop);
      EXPECT_EQ(w.Width(), 689);
      EXPECT_EQ(w.Height(), 500);
    }
    EXPECT_EQ(w.isMaximised, c.accepted);
    // A rejected frame drops only the frame: the settings still apply.
    EXPECT_EQ(Module1::jpegQualityValue, 61);
    // A refused frame does not make the read a failure.
    EXPECT_TRUE(w.ReadPrefs());
    // And what is written back at quit is a frame that fits.
    w.WritePrefs();
    auto back = ReadBytes(prefsPath_);
    ASSERT_EQ(back.size(), f.Bytes().size());
    // The width sits at offsets 12 and 13. After a refusal it must be the window's real 689, not
    // the stored number carried along.
    EXPECT_EQ(static_cast<int16_t>((static_cast<uint8_t>(back[12]) << 8) | static_cast<uint8_t>(back[13])),
              c.accepted ? c.width : 689);
    fw::ImplicitInstance<MainWindow>::Forget();
  }
}

// An older, shorter file is still accepted. With 23 fields both trailing flags stay false, with 24
// just the name override becomes true, and with 25 both do. The block dialog flag is field 23, so
// it is read each time.
TEST_F(MainWindowPrefsTest, OptionalTrailingFieldsKeepTheirDefaults) {
  for (int fields : {23, 24, 25}) {
    PrefsFile f;
    f.fields = fields;
    WriteBytes(prefsPath_, f.Bytes());
    Module1::ResetToStartValues();
    Open();
    EXPECT_EQ(Module1::overrideiPhotoNames, fields >= 24) << fields;
    EXPECT_EQ(Module1::useDigiDate, fields >= 25) << fields;
    EXPECT_TRUE(Module1::DontShowBlockDialog);
    fw::ImplicitInstance<MainWindow>::Forget();
  }
}

// The list width is held to 100 to 400, the quality to 10 to 100 and the folder type to 0 or 1. So
// 50, 5 and 7 come out as 100, 10 and 1, while the last case is in range and passes unchanged.
TEST_F(MainWindowPrefsTest, StoredValuesAreBroughtIntoRange) {
  struct Case {
    int listWidth, quality, folderType;
    int wantList, wantQuality, wantFolder;
  } cases[] = {{50, 5, 7, 100, 10, 1}, {600, 500, -3, 400, 100, 0}, {250, 90, 1, 250, 90, 1}};
  for (const auto& c : cases) {
    PrefsFile f;
    f.listWidth = c.listWidth, f.quality = c.quality, f.folderType = c.folderType;
    WriteBytes(prefsPath_, f.Bytes());
    Module1::ResetToStartValues();
    MainWindow& w = Open();
    EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), c.wantList);
    EXPECT_EQ(Module1::jpegQualityValue, c.wantQuality);
    EXPECT_EQ(Module1::CopyDestFolderType, c.wantFolder);
    fw::ImplicitInstance<MainWindow>::Forget();
  }
}

// The visible scroll bar takes 16 of the 200 pixels and leaves the list 184. Storing 184 would
// make the column 16 pixels narrower with each restart.
TEST_F(MainWindowPrefsTest, ListWidthIsStoredWithTheScrollBarIncluded) {
  MainWindow& w = Open();
  w.ScrollBar2.SetVisible(true);
  w.MoveWindowControls(200);
  EXPECT_EQ(w.AlbumListCanvas.Width(), 184);
  w.WritePrefs();
  std::string b = ReadBytes(prefsPath_);
  ASSERT_GE(b.size(), 21u);
  EXPECT_EQ((static_cast<uint8_t>(b[19]) << 8) | static_cast<uint8_t>(b[20]), 200);
}

TEST_F(MainWindowPrefsTest, ListWidthLaysOutTheColumnsAndThePageStrip) {
  struct Case {
    int requested, w;
  } cases[] = {{50, 100}, {133, 133}, {250, 250}, {401, 400}};
  // One window serves all the cases, so each layout starts from the one before and a shift that
  // added up would show.
  MainWindow& w = Open();
  for (const auto& c : cases) {
    w.MoveWindowControls(c.requested);
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(w.AlbumListHeaderCanvas.Width(), c.w);
    EXPECT_EQ(w.AlbumListCanvas.Width(), c.w);
    EXPECT_EQ(w.ScrollBar2.Left(), c.w - 16);
    EXPECT_EQ(w.AlbumCanvas.Left(), c.w);
    EXPECT_EQ(w.AlbumControlCanvas.Left(), c.w);
    EXPECT_EQ(w.PageStatic.Left(), c.w + 24);  // keeps its place in the strip
    EXPECT_EQ(w.ScrollBar1.Left(), c.w + 101);
    EXPECT_EQ(w.PreviewCanvas.Left(), c.w + 117);
    // The preview takes what the window's 689 pixels leave: 439 at list width 133, and 172 at the
    // widest, 400.
    EXPECT_EQ(w.PreviewCanvas.Width(), 689 - (c.w + 117));
    EXPECT_EQ(w.PreviewSizePopup.Left(), 250);
  }
}

TEST_F(MainWindowPrefsTest, RestoreDefaultsWritesTheDefaults) {
  MainWindow& w = Open();
  w.SetWidth(900);
  w.MoveWindowControls(300);
  w.ScalePreviewToFit = false;
  Module1::jpegQualityValue = 20;
  Module1::useDigiDate = true;
  w.RestoreDefaults();
  // WritePrefs is not called here, so RestoreDefaults has to save by itself. The comparison covers
  // the whole file, reserved fields and version included.
  PrefsFile want;
  want.left = 30, want.top = 50, want.width = 689, want.height = 500;
  want.maximised = false, want.copyOver = true, want.autoCheck = true, want.listWidth = 133, want.scale = true;
  want.changeChars = true, want.oldSearch = false, want.backColor = false, want.red = 128, want.green = 128;
  want.blue = 255, want.folderType = 1, want.thumbs = true, want.quality = 80, want.dontShow = false;
  want.overrideNames = false, want.digiDate = false;
  EXPECT_EQ(ReadBytes(prefsPath_), want.Bytes());
  EXPECT_TRUE(w.ScaleToFitCheckbox.Value());
}

TEST_F(MainWindowPrefsTest, MissingOrDamagedFileChangesNothing) {
  MainWindow& w = Open();
  EXPECT_FALSE(w.ReadPrefs());
  EXPECT_EQ(Module1::jpegQualityValue, 80);

  // Cut inside field 22: nothing of it is taken.
  PrefsFile f;
  // Thirty bytes end between the two halves of the blue value at offsets 29 and 30. The frame and
  // the copy flag before it are complete, yet they must not be applied either: the width stays 689
  // although the file says 800. The read still returns true, unlike for a missing file.
  WriteBytes(prefsPath_, f.Bytes().substr(0, 30));
  EXPECT_TRUE(w.ReadPrefs());
  EXPECT_EQ(Module1::jpegQualityValue, 80);
  EXPECT_TRUE(Module1::CopyOverOrig);
  EXPECT_EQ(w.Width(), 689);
}

TEST_F(MainWindowPrefsTest, FailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  MainWindow& w = Open();
  PrefsFile f;
  WriteBytes(prefsPath_, f.Bytes());
  // The system refuses the write part-way: the process's file size limit.
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  // Far below the 43 bytes needed, so the write fails part-way. Just the soft limit is lowered,
  // which lets the process raise it again afterwards without privileges.
  small.rlim_cur = 10;
  // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it leaves the
  // write to fail with an error.
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  w.WritePrefs();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(ReadBytes(prefsPath_), f.Bytes());
  // One name in the folder means that the half-written temporary file was removed.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Kestrova Photo Prefs"}));
  ASSERT_FALSE(fw::testing::DialogScript::Messages().empty());
  EXPECT_EQ(fw::testing::DialogScript::Messages().back(), "NilObject in Write Prefs");
}

// Another instance writing at the same moment, or a folder left under the old
// fixed temporary name, must neither break saving nor lose the other's file.
TEST_F(MainWindowPrefsTest, WritesNeverShareATemporaryName) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {"a folder named like the temporary file",
       [](const std::string& p) {
         ::mkdir(p.c_str(), 0700);
         // Gives the folder content, so that emptying or replacing it would be noticed.
         WriteBytes(p + "/keep", "x");
       },
       [](const std::string& p) { EXPECT_EQ(ReadBytes(p + "/keep"), "x"); }},
      {"another instance's file being written",
       [](const std::string& p) { WriteBytes(p, "half of another"); },
       [](const std::string& p) { EXPECT_EQ(ReadBytes(p), "half of another"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string planted = dir_ + "/Kestrova Photo Prefs.new";
    c.plant(planted);
    // Gives the save an existing file to replace.
    WriteBytes(prefsPath_, "old");
    MainWindow& w = Open();
    Module1::jpegQualityValue = 77;
    w.WritePrefs();
    EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());
    std::string b = ReadBytes(prefsPath_);
    ASSERT_EQ(b.size(), 43u);
    EXPECT_EQ((static_cast<uint8_t>(b[38]) << 8) | static_cast<uint8_t>(b[39]), 77);
    c.check(planted);
    // The planted entry is still there and the writer's own temporary file is gone.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Kestrova Photo Prefs", "Kestrova Photo Prefs.new"}));
    fw::ImplicitInstance<MainWindow>::Forget();
    // Clears the way for the next case, which plants something of another kind under the same
    // name.
    std::filesystem::remove_all(planted);
    fw::testing::DialogScript::Clear();
  }
}

TEST_F(MainWindowPrefsTest, NoPreferencesFolderIsReportedOnRead) {
  // Neither the setting nor the home folder can hold a folder: below a file.
  WriteBytes(dir_ + "/plain", "");
  setenv("XDG_CONFIG_HOME", (dir_ + "/plain/config").c_str(), 1);
  const char* oldHome = getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv. The pointer itself is later
  // tested for null only, to tell an unset HOME from an empty one.
  std::string home = oldHome ? oldHome : "";
  setenv("HOME", (dir_ + "/plain").c_str(), 1);
  MainWindow& w = Open();
  // Taken before the second read, so it holds just what opening the window reported.
  auto messages = fw::testing::DialogScript::Messages();
  EXPECT_EQ(messages, (std::vector<std::string>{"NilObject in Read Prefs"}));
  EXPECT_FALSE(w.ReadPrefs());
  if (oldHome)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

// A file that is there but cannot be read must not be replaced by defaults at
// quit; the user hears of it once, at start.
TEST_F(MainWindowPrefsTest, UnreadableFileIsLeftAloneAndToldOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    std::function<void(const std::string&)> check;
    bool rootCanRead;
  };
  // Opening a FIFO for reading normally blocks until a writer appears, so the program has to
  // recognise it without a plain open or the test would hang.
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
       [](const std::string& p) {
         // Looks at the entry itself without opening it, as reading the FIFO back could block.
         struct stat st;
         ASSERT_EQ(::lstat(p.c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
       },
       false},
      {"a folder",
       [](const std::string& p) {
         ::mkdir(p.c_str(), 0700);
         WriteBytes(p + "/inside", "x");
       },
       [](const std::string& p) { EXPECT_EQ(ReadBytes(p + "/inside"), "x"); }, false},
      {"mode 000",
       [](const std::string& p) {
         WriteBytes(p, PrefsFile().Bytes());
         ::chmod(p.c_str(), 0);
       },
       [](const std::string& p) {
         ::chmod(p.c_str(), 0600);
         EXPECT_EQ(ReadBytes(p), PrefsFile().Bytes());
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not stop root, so the file would be read normally and no message would
    // come.
    if (c.rootCanRead && ::geteuid() == 0) continue;  // root reads it anyway
    c.plant(prefsPath_);
    Module1::ResetToStartValues();
    MainWindow& w = Open();
    // The default, not the 55 held in the file of the mode 000 case.
    EXPECT_EQ(Module1::jpegQualityValue, 80);
    // At quit, from the settings dialog, and on a second read: nothing more,
    // and the user told once.
    w.WritePrefs();
    // This saves on its own as well, so it is a second attempt to write that must leave the entry
    // alone.
    w.RestoreDefaults();
    EXPECT_FALSE(w.ReadPrefs());
    auto messages = fw::testing::DialogScript::Messages();
    // One message for the opening, two saves and another read together.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"" + prefsPath_ + "\" could not be read"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("will not change"), std::string::npos) << messages[0];
    c.check(prefsPath_);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Kestrova Photo Prefs"}));
    fw::ImplicitInstance<MainWindow>::Forget();
    std::filesystem::remove_all(prefsPath_);
    // The messages are counted per case, so none may carry over.
    fw::testing::DialogScript::Clear();
  }
}

}  // namespace

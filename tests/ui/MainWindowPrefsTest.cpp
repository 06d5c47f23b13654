#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/App.h"
#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "framework/Window.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// The preferences file written field by field, apart from the program's writer.
struct PrefsFile {
  std::string version = "1.0.0";
  int left = 100, top = 80, width = 800, height = 600;
  bool maximised = false, copyOver = false, autoCheck = false;
  int listWidth = 150;
  bool scale = false, changeChars = false, oldSearch = true, backColor = true;
  int red = 1, green = 2, blue = 3, folderType = 0;
  bool thumbs = false;
  int quality = 55;
  bool dontShow = true, overrideNames = true, digiDate = true;
  int fields = 25;  // 23, 24 or 25

  std::string Bytes() const {
    std::string b;
    auto s16 = [&](int v) {
      b.push_back(static_cast<char>((v >> 8) & 0xFF));
      b.push_back(static_cast<char>(v & 0xFF));
    };
    auto flag = [&](bool v) { b.push_back(v ? 1 : 0); };
    b.push_back(static_cast<char>(version.size()));
    b += version;
    s16(1);
    s16(left), s16(top), s16(width), s16(height);
    flag(maximised), flag(copyOver), flag(autoCheck);
    s16(listWidth);
    flag(scale), flag(changeChars), flag(oldSearch), flag(backColor);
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

  void SetUp() override {
    char tmpl[] = "/tmp/kp-prefs-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    prefsPath_ = dir_ + "/Kestrova Photo Prefs";
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
  }

  void TearDown() override {
    if (MainWindow::Exists()) fw::ImplicitInstance<MainWindow>::Forget();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Opens the main window, whose open step reads the file.
  MainWindow& Open() { return MainWindow::Instance(); }

  int SumWidth() const {
    int s = 0;
    for (int i = 0; i < fw::Window::ScreenCount(); ++i) s += fw::Window::ScreenAvailableWidth(i);
    return s;
  }
  int MaxHeight() const {
    int m = 0;
    for (int i = 0; i < fw::Window::ScreenCount(); ++i) m = std::max(m, fw::Window::ScreenAvailableHeight(i));
    return m;
  }

  std::string dir_, prefsPath_;
};

TEST_F(MainWindowPrefsTest, WrittenLayoutIsBigEndianAndFixed) {
  MainWindow& w = Open();
  w.SetLeft(100);
  w.SetTop(80);
  w.SetWidth(800);
  w.SetHeight(600);
  Module1::jpegQualityValue = 0x0155;
  Module1::winColorBlue = 255;
  w.WritePrefs();

  std::string b = ReadBytes(prefsPath_);
  ASSERT_EQ(b.size(), 43u);  // version "1.0.0": 1 + 5 + 37
  EXPECT_EQ(b.substr(0, 6), std::string("\x05" "1.0.0"));
  auto at16 = [&](size_t off) { return (static_cast<uint8_t>(b[off]) << 8) | static_cast<uint8_t>(b[off + 1]); };
  EXPECT_EQ(at16(6), 1);        // format number
  EXPECT_EQ(at16(8), 100);      // left
  EXPECT_EQ(at16(10), 80);      // top
  EXPECT_EQ(at16(12), 800);     // width
  EXPECT_EQ(at16(14), 600);     // height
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

TEST_F(MainWindowPrefsTest, FrameTestsAgainstTheScreens) {
  struct Case {
    int left, top, width, height;
    bool accepted;
  } cases[] = {
      {SumWidth(), 0, 689, 300, true},  {SumWidth() + 1, 0, 689, 300, false}, {0, MaxHeight(), 689, 300, true},
      {0, MaxHeight() + 1, 689, 300, false}, {0, 0, 688, 500, false},         {0, 0, 700, 299, false},
      {-200, -50, 689, 300, true},
  };
  for (const auto& c : cases) {
    PrefsFile f;
    f.left = c.left, f.top = c.top, f.width = c.width, f.height = c.height;
    f.quality = 61;
    WriteBytes(prefsPath_, f.Bytes());
    Module1::ResetToStartValues();
    MainWindow& w = Open();
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    if (c.accepted) {
      EXPECT_EQ(w.Left(), c.left);
      EXPECT_EQ(w.Top(), c.top);
      EXPECT_EQ(w.Width(), c.width);
      EXPECT_EQ(w.Height(), c.height);
    } else {
      EXPECT_EQ(w.Width(), 689);
      EXPECT_EQ(w.Height(), 500);
    }
    // A rejected frame drops only the frame: the settings still apply.
    EXPECT_EQ(Module1::jpegQualityValue, 61);
    EXPECT_TRUE(w.ReadPrefs());
    fw::ImplicitInstance<MainWindow>::Forget();
  }
}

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
  WriteBytes(prefsPath_, f.Bytes().substr(0, 30));
  EXPECT_TRUE(w.ReadPrefs());
  EXPECT_EQ(Module1::jpegQualityValue, 80);
  EXPECT_TRUE(Module1::CopyOverOrig);
  EXPECT_EQ(w.Width(), 689);
}

TEST_F(MainWindowPrefsTest, FailedWriteKeepsTheOldFile) {
  MainWindow& w = Open();
  PrefsFile f;
  WriteBytes(prefsPath_, f.Bytes());
  // The new file cannot be made: its name is taken by a folder.
  mkdir((dir_ + "/Kestrova Photo Prefs.new").c_str(), 0700);
  WriteBytes(dir_ + "/Kestrova Photo Prefs.new/keep", "x");
  w.WritePrefs();
  EXPECT_EQ(ReadBytes(prefsPath_), f.Bytes());
  ASSERT_FALSE(fw::testing::DialogScript::Messages().empty());
  EXPECT_EQ(fw::testing::DialogScript::Messages().back(), "NilObject in Write Prefs");
}

}  // namespace

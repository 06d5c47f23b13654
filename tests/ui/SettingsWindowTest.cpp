// The settings sheet: its layout after the open step, loading (and clamping)
// the stored settings, and what OK, Restore Defaults and Cancel leave in the
// globals, the preferences file, the update check and the photo list.
#include "ui/SettingsWindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/App.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

// Reads the whole file unchanged; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The ten settings the sheet edits.
struct Settings {
  // The order of the fields matters: Current() and the literals below fill them by position, and
  // most are bool, so two swapped ones would still compile.
  bool copyOver, autoCheck;
  // The row of the destination popup: 0 is "None", 1 is "Album".
  int32_t destType;
  bool changeChars, oldSearch, thumbs;
  int32_t quality;
  bool dontShow, overrideNames, digiDate;

  static Settings Current() {
    return {Module1::CopyOverOrig,        Module1::AutoCheckVersion, Module1::CopyDestFolderType,
            Module1::ChangeCharsForPC,    Module1::UseOldiPodSearch, Module1::loadThumbnails,
            Module1::jpegQualityValue,    Module1::DontShowBlockDialog, Module1::overrideiPhotoNames,
            Module1::useDigiDate};
  }
  // Sets the globals only. The preferences file stays as it is, and an open sheet does not take
  // the values up by itself.
  void Store() const {
    Module1::CopyOverOrig = copyOver;
    Module1::AutoCheckVersion = autoCheck;
    Module1::CopyDestFolderType = destType;
    Module1::ChangeCharsForPC = changeChars;
    Module1::UseOldiPodSearch = oldSearch;
    Module1::loadThumbnails = thumbs;
    Module1::jpegQualityValue = quality;
    Module1::DontShowBlockDialog = dontShow;
    Module1::overrideiPhotoNames = overrideNames;
    Module1::useDigiDate = digiDate;
  }
  // Compares all ten fields. A new setting is compared as soon as it is a field, but Current() and
  // Store() have to be extended by hand.
  bool operator==(const Settings&) const = default;
};

constexpr Settings kDefaults{true, true, 1, true, false, true, 80, false, false, false};

class SettingsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A local static: made once, before the first test's window, and kept until the process ends.
    static App app;
    (void)app;
  }

  // The configuration folder is set before MainWindow::Instance() first runs, so the preferences
  // of these tests go to a temporary folder and not to the user's own.
  void SetUp() override {
    char tmpl[] = "/tmp/kp-settings-XXXXXX";
    dir_ = mkdtemp(tmpl);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    prefsPath_ = dir_ + "/Kestrova Photo Prefs";
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
    // The open step sets the defaults and starts the check (or the search).
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  }

  void TearDown() override {
    if (SettingsWindow::Exists()) SettingsWindow::Instance().Close();
    if (MainWindow::Exists()) fw::ImplicitInstance<MainWindow>::Forget();
    fw::Thread::Sleep(0);
    Module1::ResetToStartValues();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // The sheet as the Settings button shows it.
  SettingsWindow& Open() {
    SettingsWindow& w = SettingsWindow::Instance();
    // The call returns with the sheet still open, which is why a test can go on to work its
    // controls. A sheet loads the globals as it opens, so tests set them before calling Open().
    w.ShowModalWithin(MainWindow::Instance());
    return w;
  }

  // The settings the preferences file holds, read as the program reads them.
  Settings FromFile() {
    // ReadPrefs() writes into the globals, so the current ones are kept aside and put back. The
    // reset in between matters: without it, a setting missing from the file would keep its current
    // value and look as if it had been stored.
    Settings kept = Settings::Current();
    Module1::ResetToStartValues();
    EXPECT_TRUE(MainWindow::Instance().ReadPrefs());
    Settings read = Settings::Current();
    kept.Store();
    return read;
  }

  // The update check started: the stand-in check goes straight to the device
  // search, a real one is downloading first.
  static bool UpdateCheckStarted() {
    // Only tells the truth if the timer was off beforehand, as SetUp leaves it.
    return MainWindow::Instance().FindiPodTimer.Mode() != fw::Timer::ModeOff || Module1::StillDownloading;
  }

  // A started rebuild marks the loader as running at once; let it end.
  static bool RebuildStarted() {
    // The flag has to be read before the threads run, because the loader clears it when it ends.
    // The call also ends the rebuild and closes its progress sheet, so asking twice about one
    // rebuild gives true and then false.
    const bool started = Module1::BuildThreadRunning;
    fw::Thread::RunUntilIdle(10000);
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    Module1::BuildThreadRunning = false;
    return started;
  }

  std::string dir_, prefsPath_;
};

TEST_F(SettingsWindowTest, OpensCutToItsVisiblePart) {
  SettingsWindow& w = Open();
  EXPECT_EQ(w.Title(), "Settings");
  EXPECT_EQ(w.Frame(), fw::WindowFrame::Sheet);
  EXPECT_FALSE(w.Resizeable());
  EXPECT_FALSE(fw::testing::HasCloseBox(w));
  // Controls are listed in creation order; the first, the eighteenth and the last are checked as
  // samples.
  ASSERT_EQ(w.Controls().size(), 21u);
  EXPECT_EQ(w.Controls().front(), &w.GroupBox1);
  EXPECT_EQ(w.Controls()[17], &w.JPEGslider);
  EXPECT_EQ(w.Controls().back(), &w.DontShowBlockCheckbox);

  // 372 + 42: the buttons follow the bottom edge, 20 pixels above it.
  EXPECT_EQ(w.Width(), 373);
  EXPECT_EQ(w.Height(), 414);
  // 374 + 20 for the button + 20 below it = 414, the height of the sheet.
  for (fw::PushButton* b : {&w.OKButton, &w.DefaultsButton, &w.CancelButton}) {
    EXPECT_EQ(b->Top(), 374);
    EXPECT_EQ(b->Top() + b->Height() + 20, w.Height());
  }
  EXPECT_EQ(w.OKButton.Left(), 284);
  EXPECT_EQ(w.DefaultsButton.Left(), 18);
  EXPECT_EQ(w.CancelButton.Left(), 192);
  EXPECT_TRUE(w.OKButton.Default);
  EXPECT_FALSE(w.CancelButton.Cancel);

  // These controls still exist and take part in loading and storing, but lie outside what the
  // sheet shows. The casts give the list one common pointer type.
  for (fw::Control* c : {static_cast<fw::Control*>(&w.iTunesGroupbox), static_cast<fw::Control*>(&w.DontShowBlockCheckbox),
                         static_cast<fw::Control*>(&w.FindingiPodGroupbox),
                         static_cast<fw::Control*>(&w.UseOldiPodSearchCheckbox)})
    EXPECT_FALSE(c->VisibleOnScreen());
  EXPECT_TRUE(w.JPEGslider.VisibleOnScreen());
  EXPECT_EQ(w.JPEGslider.ParentControl(), &w.GroupBox5);
  EXPECT_EQ(w.DestPopup.ParentControl(), &w.GroupBox2);
  EXPECT_EQ(w.DestPopup.List(0), "None");
  EXPECT_EQ(w.DestPopup.List(1), "Album");
  EXPECT_EQ(w.DontShowBlockCheckbox.Caption(), "Don't Show \"Block\" Dialog");
  EXPECT_EQ(w.JPEGslider.Minimum(), 10);
  EXPECT_EQ(w.JPEGslider.Maximum(), 100);
  EXPECT_EQ(w.JPEGslider.PageStep(), 20);
  EXPECT_TRUE(w.JPEGslider.LiveScroll());

  // The defaults as loaded, and the label beside the slider following it.
  EXPECT_EQ(w.JPEGslider.Value(), 80);
  EXPECT_EQ(w.JPEGValueText.Text(), "80%");
  EXPECT_EQ(w.DestPopup.ListIndex(), 1);
  EXPECT_TRUE(w.CopyOrigCheckbox.Value());
  EXPECT_FALSE(w.DigiDateCheckbox.Value());
  // One page step from 80 lands exactly on the maximum of 100. The label has to follow changes
  // made in code too, not just dragging.
  w.JPEGslider.SetValue(w.JPEGslider.Value() + w.JPEGslider.PageStep());
  EXPECT_EQ(w.JPEGValueText.Text(), "100%");
  w.JPEGslider.SetValue(w.JPEGslider.Minimum());
  EXPECT_EQ(w.JPEGValueText.Text(), "10%");
  // Back to the default, so that the saved picture shows the sheet as it opens.
  w.JPEGslider.SetValue(80);

  fw::testing::Activate(w);
  w.Refresh();
  // Gives the requested repaint time to land before the screen is read.
  fw::Thread::Sleep(50);
  auto shot = fw::testing::ScreenShot(w);
  ASSERT_TRUE(shot);
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/settings.png")));
}

// Each case puts raw values in the globals, opens the sheet and presses OK. Destination 7 becomes
// 1 and -3 becomes 0; quality 0 and -80 become 10 and 250 becomes 100.
TEST_F(SettingsWindowTest, StoredValuesAreClampedIntoTheControls) {
  struct Case {
    int32_t destType, quality;
    int listIndex, slider;
    const char* label;
  };
  const Case cases[] = {
      {0, 10, 0, 10, "10%"},     // the slider's own start value: the label is filled all the same
      {1, 55, 1, 55, "55%"},     {7, 0, 1, 10, "10%"},     {-3, 250, 0, 100, "100%"},
      {1, -80, 1, 10, "10%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    Module1::CopyDestFolderType = c.destType;
    Module1::jpegQualityValue = c.quality;
    SettingsWindow& w = Open();
    EXPECT_EQ(w.DestPopup.ListIndex(), c.listIndex);
    EXPECT_EQ(w.JPEGslider.Value(), c.slider);
    EXPECT_EQ(w.JPEGValueText.Text(), c.label);
    // OK stores what the controls show.
    w.OKButton.Push();
    // OK closes the sheet, so `w` ends here and the next case opens a new one with its own values.
    EXPECT_FALSE(SettingsWindow::Exists());
    EXPECT_EQ(Module1::CopyDestFolderType, c.listIndex);
    EXPECT_EQ(Module1::jpegQualityValue, c.slider);
  }
}

TEST_F(SettingsWindowTest, OKStoresEverySettingAndKeepsTheHiddenOnes) {
  // The hidden two as a preferences file brought them.
  Module1::UseOldiPodSearch = true;
  // Set before Open(), since the sheet loads its hidden check boxes at that point and OK writes
  // them back from there.
  Module1::DontShowBlockDialog = true;
  // Thumbnails and photo names keep their defaults and the update check is switched off, so this
  // OK has cause for neither a rebuild nor a check. The fifth and eighth values are the hidden
  // two.
  const Settings edited{false, false, 0, false, true, true, 35, true, false, true};

  SettingsWindow& w = Open();
  w.CopyOrigCheckbox.SetValue(false);
  w.AutoCheckVersionCheckbox.SetValue(false);
  w.DestPopup.SetListIndex(0);
  w.ChangeCharsForPCCheckbox.SetValue(false);
  w.JPEGslider.SetValue(35);
  w.DigiDateCheckbox.SetValue(true);
  w.OKButton.Push();

  EXPECT_FALSE(SettingsWindow::Exists());
  EXPECT_EQ(Settings::Current(), edited);
  // The first comparison covers the globals, this one what a next start would read.
  EXPECT_EQ(FromFile(), edited);
  EXPECT_FALSE(UpdateCheckStarted());
  EXPECT_FALSE(RebuildStarted());

  // Again, touching nothing: the file is written anyway and nothing changes.
  std::filesystem::remove(prefsPath_);
  Open().OKButton.Push();
  EXPECT_TRUE(std::filesystem::exists(prefsPath_));
  EXPECT_EQ(FromFile(), edited);
  EXPECT_FALSE(UpdateCheckStarted());
  EXPECT_FALSE(RebuildStarted());
  EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());
}

TEST_F(SettingsWindowTest, RebuildOnlyWhenNamesOrThumbnailsChange) {
  struct Case {
    bool names, thumbs, rebuild;
  };
  // The cases build on each other, as the globals are not reset in between. Names go false, true,
  // true, false and thumbnails true, true, false, true, so both directions of each switch are
  // covered.
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                       Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.names) + std::to_string(c.thumbs));
    const Settings before = Settings::Current();
    SettingsWindow& w = Open();
    if (c.names) w.OverRidePhotoNamesCheckbox.SetValue(!w.OverRidePhotoNamesCheckbox.Value());
    if (c.thumbs) w.LoadThumbnailsCheckbox.SetValue(!w.LoadThumbnailsCheckbox.Value());
    w.OKButton.Push();
    EXPECT_FALSE(SettingsWindow::Exists());
    // Has to be asked in every round, as it also ends the rebuild and clears the flag for the next
    // case.
    EXPECT_EQ(RebuildStarted(), c.rebuild);
    // The != works as exclusive or: the value is flipped exactly when the case touched the box.
    EXPECT_EQ(Module1::overrideiPhotoNames, before.overrideNames != c.names);
    EXPECT_EQ(Module1::loadThumbnails, before.thumbs != c.thumbs);
  }
}

TEST_F(SettingsWindowTest, UpdateCheckOnlyWhenJustSwitchedOn) {
  struct Case {
    bool stored, box, check;
  };
  // The check is due only when the stored value was off and the box is now on; leaving it on does
  // not start another.
  for (const Case c : {Case{false, true, true}, Case{true, true, false}, Case{true, false, false},
                       Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.stored) + std::to_string(c.box));
    // The first case starts the check. Without switching the timer off again, the following cases
    // would count it as theirs.
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    Module1::AutoCheckVersion = c.stored;
    SettingsWindow& w = Open();
    w.AutoCheckVersionCheckbox.SetValue(c.box);
    w.OKButton.Push();
    EXPECT_EQ(UpdateCheckStarted(), c.check);
    EXPECT_EQ(Module1::AutoCheckVersion, c.box);
    EXPECT_EQ(FromFile().autoCheck, c.box);
  }
}

TEST_F(SettingsWindowTest, RestoreDefaultsResetsEverythingWithoutCheckOrRebuild) {
  // Differs from kDefaults in all ten fields, so a setting that is not restored shows up.
  const Settings odd{false, false, 0, false, true, false, 35, true, true, true};
  odd.Store();
  SettingsWindow& w = Open();
  w.JPEGslider.SetValue(90);  // the controls are not read
  w.DefaultsButton.Push();

  EXPECT_FALSE(SettingsWindow::Exists());
  EXPECT_EQ(Settings::Current(), kDefaults);
  EXPECT_EQ(FromFile(), kDefaults);
  // Here the update check goes from off to on and both names and thumbnails change. With OK that
  // would start a check and a rebuild; Restore Defaults must start neither.
  EXPECT_FALSE(UpdateCheckStarted());
  EXPECT_FALSE(RebuildStarted());

  // A newly opened sheet has to show the restored values, the two hidden boxes included.
  SettingsWindow& again = Open();
  EXPECT_TRUE(again.AutoCheckVersionCheckbox.Value());
  EXPECT_EQ(again.DestPopup.ListIndex(), 1);
  EXPECT_TRUE(again.ChangeCharsForPCCheckbox.Value());
  EXPECT_TRUE(again.CopyOrigCheckbox.Value());
  EXPECT_TRUE(again.LoadThumbnailsCheckbox.Value());
  EXPECT_EQ(again.JPEGValueText.Text(), "80%");
  EXPECT_FALSE(again.OverRidePhotoNamesCheckbox.Value());
  EXPECT_FALSE(again.DigiDateCheckbox.Value());
  EXPECT_FALSE(again.UseOldiPodSearchCheckbox.Value());
  EXPECT_FALSE(again.DontShowBlockCheckbox.Value());
}

TEST_F(SettingsWindowTest, CancelChangesNothing) {
  const Settings odd{false, false, 0, false, true, false, 35, true, true, true};
  odd.Store();
  // Puts the odd settings in the file first, so there are known bytes to compare after Cancel.
  MainWindow::Instance().WritePrefs();
  const std::string bytes = ReadBytes(prefsPath_);

  SettingsWindow& w = Open();
  w.CopyOrigCheckbox.SetValue(true);
  // This switch and the ones for thumbnails and names below would start a check and a rebuild if
  // OK were pressed.
  w.AutoCheckVersionCheckbox.SetValue(true);
  w.DestPopup.SetListIndex(1);
  w.LoadThumbnailsCheckbox.SetValue(true);
  w.OverRidePhotoNamesCheckbox.SetValue(false);
  w.JPEGslider.SetValue(100);
  w.CancelButton.Push();

  EXPECT_FALSE(SettingsWindow::Exists());
  EXPECT_EQ(Settings::Current(), odd);
  // Comparing bytes also catches a file written anew in another form that would still read back
  // the same.
  EXPECT_EQ(ReadBytes(prefsPath_), bytes);
  EXPECT_FALSE(UpdateCheckStarted());
  EXPECT_FALSE(RebuildStarted());

  SettingsWindow& again = Open();
  EXPECT_EQ(again.JPEGValueText.Text(), "35%");
  EXPECT_FALSE(again.CopyOrigCheckbox.Value());
  EXPECT_EQ(again.DestPopup.ListIndex(), 0);
}

// Return presses OK, the default button. Its Cancel is no cancel button:
// Escape leaves the sheet open and the settings as they are.
TEST_F(SettingsWindowTest, ReturnPressesOK) {
  SettingsWindow& w = Open();
  w.JPEGslider.SetValue(42);
  fw::testing::Activate(w);
  fw::testing::KeyDown(w, "\x1b");
  fw::Thread::Sleep(1);
  // Stops the test if Escape closed the sheet, because `w` is used again for the Return key.
  ASSERT_TRUE(SettingsWindow::Exists());
  // The slider already stands at 42, but the global must not follow until OK stores it.
  EXPECT_NE(Module1::jpegQualityValue, 42);
  fw::testing::KeyDown(w, "\r");
  fw::Thread::Sleep(1);
  EXPECT_FALSE(SettingsWindow::Exists());
  EXPECT_EQ(Module1::jpegQualityValue, 42);
}

}  // namespace

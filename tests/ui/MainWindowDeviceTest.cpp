// The main window's device side without a load running to its end: the
// search tick's conditions, the device menu's change, the one-loader rule,
// refresh (also while a load runs), eject of a folder volume, and the open
// step's working files, version check and marker files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/iPodSearch.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/MainWindow.h"
#include "ui/ShuffleAttachedWindow.h"

namespace {

namespace fs = std::filesystem;
using fw::testing::DialogScript;

// Gives each test a folder tree of its own and points the program's lookups at it through
// environment variables. SetUp builds no window, because the open step reads files and variables:
// a test first puts those in place and then calls Window().
class MainWindowDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    // Redim takes the last index, not a count: -1 leaves the table empty, 0 gives one slot and 1
    // gives two.
    Module1::aAvailableiPodPaths.Redim(-1);
    Module1::currentiPodPath.clear();
    DialogScript::Clear();
    root_ = fixtures::MakeTempFolder("kp-device-ui");
    Remember("XDG_CONFIG_HOME", root_ + "/config");
    Remember("XDG_RUNTIME_DIR", root_ + "/run");
    Remember("KESTROVA_APP_DIR", root_ + "/app");
    Remember("KESTROVA_VOLUMES", "");
    // The folders have to exist before the mode is set below. 0700 is the mode the XDG base
    // directory specification demands of the runtime folder.
    for (const char* d : {"/config", "/run", "/app"}) fs::create_directories(root_ + d);
    ::chmod((root_ + "/run").c_str(), 0700);
  }
  // Instance() builds a window when there is none, hence the Exists test. The window is closed
  // before the tree is removed, because closing writes the preferences under root_/config. The
  // shared tables and Module1 values are put back last, so the next test does not inherit them.
  void TearDown() override {
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(root_);
    tables::Clear();
    Module1::aAvailableiPodPaths.Redim(-1);
    Module1::currentiPodPath.clear();
    Module1::ResetToStartValues();
  }
  void Remember(const std::string& name, const std::string& value) { env_.Set(name, value); }
  // A folder with iPod_Control, presented as a mounted volume.
  std::string PresentiPod(const std::string& name) {
    // The iPod_Control folder is made before the path joins the volume list, so a search cannot
    // meet a half-built volume. The path is returned for tests that compare it with a message.
    const std::string path = root_ + "/" + name;
    fs::create_directories(path + "/iPod_Control");
    env_.Append("KESTROVA_VOLUMES", path);
    return path;
  }
  // The first call builds the window and so runs its open step; later calls return the same window
  // until it is closed. The search timer is switched off each time, so a search happens only when
  // a test calls the timer's action itself.
  MainWindow& Window() {
    MainWindow& w = MainWindow::Instance();
    w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
    return w;
  }

  ScopedEnv env_;
  // Holds no trailing slash; the paths built from it add their own.
  std::string root_;
};

// A search is recognised by its trace: the volume table is emptied before each tick, and any entry
// in it afterwards means the tick searched.
TEST_F(MainWindowDeviceTest, SearchTickSearchesOnlyWhenNoDeviceIsKnownAndNoLoadRuns) {
  MainWindow& w = Window();
  PresentiPod("Pod");
  struct Case {
    const char* what;
    bool loading, iPodFound, mobileFound, looking;
    bool searches;
  };
  // The last two rows differ in two flags. With a device-tool copy known, the tick still searches
  // while the copy is being looked for, even though iPodFound is set; once lookingForiPods is
  // false it does not, even though iPodFound is false.
  const Case cases[] = {
      {"nothing known", false, false, false, false, true},
      {"a load runs", true, false, false, false, false},
      {"an iPod is listed", false, true, false, false, false},
      {"device-tool copy not listed yet", false, true, true, true, true},
      {"device-tool copy listed", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    // Every search sizes the volume table anew.
    Module1::aAvailableiPods.Redim(-1);
    Module1::BuildThreadRunning = c.loading;
    Module1::iPodFound = c.iPodFound;
    Module1::MobileDeviceFound = c.mobileFound;
    Module1::lookingForiPods = c.looking;
    w.FindiPodTimer_Action();
    EXPECT_EQ(Module1::aAvailableiPods.Count() > 0, c.searches) << c.what;
    // Whatever the tick started must finish here, or it could change the flags set for the next
    // case.
    fw::Thread::RunUntilIdle(5000);
    // In the load case the flag was set by hand, so there is no loader thread that would clear it.
    Module1::BuildThreadRunning = false;
  }
}

TEST_F(MainWindowDeviceTest, DeviceMenuChangeLoadsOnlyAnotherDevice) {
  MainWindow& w = Window();
  w.VolumePopup.AddRow("A");
  w.VolumePopup.AddRow("B");
  Module1::aAvailableiPods.Redim(1);
  Module1::aAvailableiPodPaths.Redim(1);
  // The volume numbers 3 and 4 differ from the menu rows 0 and 1 on purpose: ending with
  // currentiPod at 4 shows that the number came from this table and not from the row.
  Module1::aAvailableiPods(0) = 3;
  Module1::aAvailableiPods(1) = 4;
  Module1::aAvailableiPodPaths(0) = "/media/A";
  Module1::aAvailableiPodPaths(1) = "/media/B";
  Module1::currentiPod = 3;
  Module1::currentiPodPath = "/media/A";
  // No disk-mode iPod listed: the menu does nothing.
  Module1::iPodFound = false;
  // Setting the index from code raises the menu's change just as a user's choice would, so no
  // separate handler call is needed.
  w.VolumePopup.SetListIndex(1);
  EXPECT_EQ(Module1::currentiPod, 3);
  EXPECT_FALSE(Module1::BuildThreadRunning);
  // The device already shown: nothing is reloaded.
  Module1::iPodFound = true;
  w.VolumePopup.SetListIndex(0);
  EXPECT_FALSE(Module1::BuildThreadRunning);
  // Chosen while a load runs: taken up when that load ends.
  Module1::BuildThreadRunning = true;
  // The menu stays on row 1 although the current path is still that of row 0. That difference is
  // what LoadEnded acts on below.
  w.VolumePopup.SetListIndex(1);
  EXPECT_EQ(Module1::currentiPodPath, "/media/A");
  // Stands for the end of the running load; the flag has to be down before LoadEnded is called,
  // since no real loader ran to lower it.
  Module1::BuildThreadRunning = false;
  // Another device: it becomes current and one loader is marked as starting.
  w.LoadEnded();
  EXPECT_EQ(Module1::currentiPod, 4);
  EXPECT_EQ(Module1::currentiPodPath, "/media/B");
  EXPECT_TRUE(Module1::BuildThreadRunning);
  // The loader that was marked as starting is real, so it is given time to end before TearDown
  // closes the window and clears the tables.
  fw::Thread::RunUntilIdle(5000);
}

TEST_F(MainWindowDeviceTest, RefreshEmptiesTheWindowAndWaitsForARunningLoad) {
  MainWindow& w = Window();
  // The first number becomes totalImages, so the count to watch is 5, not the sum 7.
  tables::Fill({5, 2});
  w.VolumePopup.AddRow("Pod");
  w.PreviewSizePopup.AddRow("iPod Screen");
  w.ConnectionStatic.SetText("5 photos && 2 albums loaded");
  w.PageStatic.SetText("1 of 1");
  Module1::iPodFound = true;
  // Any page other than 1 will do; it makes the return to page 1 visible.
  Module1::currentPage = 3;

  // While a load runs the tables must stay: the load is stopped, the refresh waits.
  Module1::BuildThreadRunning = true;
  // With the load flag up, the request only raises CancelList and is remembered; tables and menu
  // keep their contents, since the loader may still be using them.
  w.RefreshAction();
  EXPECT_TRUE(Module1::CancelList);
  EXPECT_EQ(Module1::totalImages, 5);
  EXPECT_EQ(w.VolumePopup.ListCount(), 1);
  Module1::BuildThreadRunning = false;
  Module1::CancelList = false;
  // The remembered refresh is carried out here, from the end of the load, without a second
  // RefreshAction.
  w.LoadEnded();

  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::totalAlbums, 0);
  EXPECT_EQ(Module1::currentPage, 1);
  EXPECT_EQ(Module1::totalPages, 0);
  EXPECT_FALSE(Module1::previewPic);
  EXPECT_EQ(w.VolumePopup.ListCount(), 0);
  EXPECT_EQ(w.PreviewSizePopup.ListCount(), 0);
  EXPECT_EQ(w.ConnectionStatic.Text(), "No iPod found");
  EXPECT_EQ(w.PageStatic.Text(), "0 of 0");
  EXPECT_FALSE(Module1::iPodFound);
  EXPECT_EQ(Module1::aAlbumInfo.Count(), 0);
  // Window() had switched this timer off, so the mode shows that the refresh itself starts the
  // repeated search again.
  EXPECT_EQ(w.FindiPodTimer.Mode(), fw::Timer::ModeMultiple);
  // Only once: a later end of a load does not refresh again.
  tables::Fill({2});
  w.LoadEnded();
  EXPECT_EQ(Module1::totalImages, 2);
}

TEST_F(MainWindowDeviceTest, ALoadCountsAsRunningFromItsRequest) {
  MainWindow& w = Window();
  // Marked before the thread first runs, so a second request made before
  // then finds a load running and is dropped.
  w.BuildNewList();
  EXPECT_TRUE(Module1::BuildThreadRunning);
  // An assertion, because the check after it means nothing if the thread is still running after
  // the wait.
  ASSERT_TRUE(fw::Thread::RunUntilIdle(5000));
  // The run clears the mark when it ends.
  EXPECT_FALSE(Module1::BuildThreadRunning);
}

TEST_F(MainWindowDeviceTest, EjectOfAVolumeThatCannotBeUnmountedSaysSoAndKeepsTheList) {
  MainWindow& w = Window();
  // This is a plain folder in the temporary tree, so nothing is mounted at its path and the
  // unmount has to fail.
  const std::string pod = PresentiPod("Pod");
  tables::Fill({3});
  w.VolumePopup.AddRow("Pod");
  w.VolumePopup.SetListIndex(0);
  Module1::aAvailableiPods.Redim(0);
  Module1::aAvailableiPodPaths.Redim(0);
  Module1::aAvailableiPodPaths(0) = pod;
  Module1::iPodFound = true;
  w.EjectButton_Action();
  // The system's text, then why in words on a line of its own.
  EXPECT_EQ(DialogScript::Messages(),
            std::vector<std::string>{"Mac OS Error\r\rError number: -35\rThere is no mounted disk at " + pod + "."});
  EXPECT_EQ(Module1::totalImages, 3);
  EXPECT_EQ(w.VolumePopup.ListCount(), 1);
  // No device at all: nothing.
  DialogScript::Clear();
  // Only the flag changes: the menu row and the path table are still filled, and yet eject stays
  // silent.
  Module1::iPodFound = false;
  w.EjectButton_Action();
  EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(MainWindowDeviceTest, OpenAndCloseClearOnlyOurWorkingFiles) {
  auto temporary = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(temporary);
  const std::string tmp = temporary->NativePath();
  // Lies outside the temporary folder, so only following the link made below could delete the
  // photo in it.
  const std::string outside = root_ + "/outside";
  fs::create_directories(outside);
  fixtures::WriteFile(outside + "/keep.jpg", "photo");
  for (const char* name : {"iTunesDB", "iTunesCDB", "Photo Database", "kestrova_photo_version.txt",
                           "Kva_Temp_Buffer_Item", "Kva_Temp_Buffer_Copy_Item", "someone else's"})
    fixtures::WriteFile(tmp + "/" + name, "x");
  fs::create_directories(tmp + "/PhotoData/Thumbnails/deep");
  fixtures::WriteFile(tmp + "/PhotoData/Photos.sqlite", "db");
  fixtures::WriteFile(tmp + "/PhotoData/Thumbnails/deep/120x120.ithmb", "px");
  fs::create_directory_symlink(outside, tmp + "/PhotoData/Thumbnails/away");

  Window();  // the open step
  EXPECT_FALSE(fs::exists(tmp + "/PhotoData"));
  EXPECT_TRUE(fs::exists(outside + "/keep.jpg"));  // a link is removed, never followed
  // The whole folder is listed, which also catches a leftover the test did not name. Just one
  // entry is expected, so the unspecified order of directory_iterator does not matter.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"someone else's"});

  // Written after the open step has run, so only the close step can be what removes it.
  fixtures::WriteFile(tmp + "/Photo Database", "x");
  MainWindow::Instance().Close();  // the close step
  EXPECT_FALSE(fs::exists(tmp + "/Photo Database"));
  EXPECT_TRUE(fs::exists(root_ + "/config/Kestrova Photo Prefs"));
}

TEST_F(MainWindowDeviceTest, MarkerFilesBesideTheProgramChooseTheDeviceInterface) {
  struct Case {
    bool old, neu, buffer;
    bool shell;
  };
  // With neither marker the shell interface stays off, with the old marker alone it is on, and
  // with both the new marker wins and it is off.
  for (Case c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{true, true, false, false}}) {
    // All rounds share one program folder, so the markers of the round before have to go first.
    for (const char* name : {"useOldiPhoneInterface", "useNewiPhoneInterface", "displayiphonebuffer"})
      fs::remove(root_ + "/app/" + name);
    if (c.old) fixtures::WriteFile(root_ + "/app/useOldiPhoneInterface", "");
    if (c.neu) fixtures::WriteFile(root_ + "/app/useNewiPhoneInterface", "");
    if (c.buffer) fixtures::WriteFile(root_ + "/app/displayiphonebuffer", "");
    // Lowered by hand so that a true value can only come from the open step that follows.
    Module1::useShellInterface = false;
    Window();
    EXPECT_EQ(Module1::useShellInterface, c.shell) << c.old << c.neu;
    EXPECT_EQ(MobileDevice::displayiPhoneBuffer, c.buffer);
    // The device tools need the MobileDevice library, which is not here.
    EXPECT_EQ(Module1::EnableiPhoneSupport, !c.shell);
    // The markers are read when the window opens. Without a full close, Window() would return the
    // same window and the next round would test nothing.
    MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
  }
}

TEST_F(MainWindowDeviceTest, SystemsBefore1058AreToldAndQuit) {
  // Set before the window is built, because the check belongs to the open step. 10.5.7 and 10.5.8
  // lie on either side of the limit.
  Remember("KESTROVA_SYSTEM_VERSION", "10.5.7");
  Window();
  EXPECT_EQ(DialogScript::Messages(), std::vector<std::string>{"Kestrova Photo requires Mac OS X 10.5.8 or higher to run."});
  DialogScript::Clear();
  MainWindow::Instance().Close();
  fw::Thread::Sleep(0);
  ::setenv("KESTROVA_SYSTEM_VERSION", "10.5.8", 1);
  Window();
  EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(MainWindowDeviceTest, TheShuffleNoticeShowsOnceAtATime) {
  MainWindow& w = Window();
  w.ShowShuffleAttached();
  ASSERT_TRUE(ShuffleAttachedWindow::Exists());
  ShuffleAttachedWindow& notice = ShuffleAttachedWindow::Instance();
  EXPECT_EQ(notice.Title(), "iPod Shuffle Attached");
  EXPECT_EQ(notice.Width(), 453);
  EXPECT_EQ(notice.Height(), 152);
  EXPECT_EQ(notice.StaticText2.Text(), "iPod Shuffle Attached");
  // The two returns in front mean that an empty line comes before the sentence; the text ahead of
  // it is left open.
  EXPECT_NE(notice.StaticText1.Text().find("\r\riPod Shuffles can not be used with Kestrova Photo"), std::string::npos);
  EXPECT_TRUE(fw::testing::HasCloseBox(notice));
  w.ShowShuffleAttached();
  // Comparing addresses shows that the second call reused the open notice instead of building
  // another.
  EXPECT_EQ(&ShuffleAttachedWindow::Instance(), &notice);
  notice.Close();
  // The closed window is given a turn to go away before Exists is asked; the reference notice must
  // not be used from here on.
  fw::Thread::Sleep(0);
  EXPECT_FALSE(ShuffleAttachedWindow::Exists());
}

}  // namespace

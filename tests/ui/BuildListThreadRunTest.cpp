// A whole load as the main window starts it: the choice of the library file,
// the two branches, every way out of the run (each leaving the flags clear
// and the sheet closed), and the hand-off of albums, preview-size menu and
// page step to the main window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/iPodSearch.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/Exceptions.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/PhotoDatabaseReader.h"
#include "library/SQLPhotoLibraryReader.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/BuildListThread.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

namespace fs = std::filesystem;
using fw::testing::DialogScript;

// A load that records the sheet's stage lines and, at a yield in the given
// part line, presses Cancel or runs a step of the test.
class WatchedLoad : public BuildListThread {
 public:
  std::vector<std::string> stages;
  std::string inPart;
  int atYield = 1;
  std::function<void()> then = [] { ProgressWindowMain::Instance().CancelButton.Push(); };

 protected:
  void SetStage(const std::string& text) override {
    if (stages.empty() || stages.back() != text) stages.push_back(text);
    BuildListThread::SetStage(text);
  }
  void Yield() override {
    if (!inPart.empty() && ProgressWindowMain::Exists() &&
        ProgressWindowMain::Instance().StatusText2.Text() == inPart && --atYield == 0)
      then();
    BuildListThread::Yield();
  }
};

// A stage line of the loader begins with one of these.
bool StageBegins(const std::vector<std::string>& stages, const std::string& text) {
  for (const auto& s : stages)
    if (s.rfind(text, 0) == 0) return true;
  return false;
}

class LoadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    root_ = fixtures::MakeTempFolder("kp-load-run");
    Remember("XDG_CONFIG_HOME", root_ + "/config");
    Remember("XDG_RUNTIME_DIR", root_ + "/run");
    Remember("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
    Remember("KESTROVA_VOLUMES", "");
    for (const char* d : {"/config", "/run"}) fs::create_directories(root_ + d);
    ::chmod((root_ + "/run").c_str(), 0700);
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    // Loads in the tests below get to the window's properties too.
    Module1::thumbSpacing = 60;
  }
  void TearDown() override {
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(root_);
    ResetState();
  }
  static void ResetState() { tables::ResetDeviceState(); }
  void Remember(const std::string& name, const std::string& value) { env_.Set(name, value); }

  MainWindow& W() { return MainWindow::Instance(); }

  // A folder presented as a mounted volume.
  std::string Present(const std::string& name) {
    const std::string path = root_ + "/" + name;
    fs::create_directories(path + "/iPod_Control");
    env_.Append("KESTROVA_VOLUMES", path);
    return path;
  }
  // The device menu as a search leaves it, with path as its chosen row. The
  // volume index is stale on purpose: the load must find the volume by path.
  void Choose(const std::string& path) {
    Module1::aAvailableiPods.Redim(0);
    Module1::aAvailableiPodPaths.Redim(0);
    Module1::aAvailableiPods(0) = 97;
    Module1::aAvailableiPodPaths(0) = path;
    Module1::currentiPod = 97;
    Module1::currentiPodPath = path;
    W().VolumePopup.DeleteAllRows();
    W().VolumePopup.AddRow(fs::path(path).filename().string());
    W().VolumePopup.SetListIndex(0);
    Module1::iPodFound = true;
  }
  std::string Temporary() { return root_ + "/run/kestrova-photo"; }

  void Run(const std::shared_ptr<BuildListThread>& t) {
    t->Run();
    ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  }
  std::shared_ptr<WatchedLoad> Load() {
    auto t = std::make_shared<WatchedLoad>();
    Run(t);
    return t;
  }
  // What every way out of a run leaves.
  void ExpectRunEnded() {
    EXPECT_FALSE(Module1::BuildThreadRunning);
    EXPECT_FALSE(Module1::CancelList);
    EXPECT_FALSE(ProgressWindowMain::Exists());
  }
  void ExpectEmptied() {
    EXPECT_EQ(Module1::totalImages, 0);
    EXPECT_EQ(Module1::totalAlbums, 0);
    EXPECT_EQ(Module1::aImageName.Count(), 0);
    EXPECT_EQ(Module1::aAlbumInfo.Count(), 0);
    EXPECT_EQ(Module1::currentAlbum, 0);
    EXPECT_EQ(Module1::currentPreview, 0);
    EXPECT_FALSE(Module1::previewPic);
  }
  std::vector<std::string> Rows(const fw::PopupMenu& menu) {
    std::vector<std::string> rows;
    for (int i = 0; i < menu.ListCount(); ++i) rows.push_back(menu.List(i));
    return rows;
  }

  ScopedEnv env_;
  std::string root_;
};

TEST_F(LoadRunTest, NoDeviceFoundLeavesTheLibraryAsItWas) {
  tables::Fill({4, 2});
  W().ConnectionStatic.SetText("4 photos && 2 albums loaded");
  auto t = Load();
  EXPECT_TRUE(Module1::lookingForiPods);
  EXPECT_TRUE(t->stages.empty());  // no sheet
  EXPECT_TRUE(DialogScript::Messages().empty());
  EXPECT_EQ(Module1::totalImages, 4);
  EXPECT_EQ(Module1::totalAlbums, 2);
  EXPECT_EQ(Module1::aAlbumInfo.Count(), 2);
  EXPECT_EQ(W().ConnectionStatic.Text(), "4 photos && 2 albums loaded");
  ExpectRunEnded();
}

// The search the run makes itself lists an iPod: it is read in the same run.
TEST_F(LoadRunTest, DeviceListedByTheRunsOwnSearchIsLoaded) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  lib.Write(Present("Nano"));
  Load();
  EXPECT_TRUE(DialogScript::Messages().empty());
  EXPECT_EQ(W().VolumePopup.Text(), "Nano");
  EXPECT_EQ(Module1::totalImages, 5);
  EXPECT_EQ(W().ConnectionStatic.Text(), "5 photos && 1 albums loaded");
  ExpectRunEnded();
}

TEST_F(LoadRunTest, DemoLibraryLoadsAndIsHandedToTheWindow) {
  const std::string pod = Present("Demo iPod");
  fixtures::WriteDemoLibrary(pod);
  Choose(pod);
  W().previewCanvasXorgin = 40;
  W().scrollPosition = -60;
  W().PreviewSizePopup.AddRow("High Resolution");

  auto t = Load();

  EXPECT_TRUE(DialogScript::Messages().empty());
  ASSERT_FALSE(t->stages.empty());
  EXPECT_EQ(t->stages.front(), "Locating iPod...");
  EXPECT_TRUE(StageBegins(t->stages, "Loading Thumbnails..."));
  ASSERT_EQ(Module1::totalImages, 36);
  ASSERT_EQ(Module1::totalAlbums, 4);
  EXPECT_EQ(W().ConnectionStatic.Text(), "36 photos && 4 albums loaded");
  for (int i = 0; i < 36; ++i) {
    EXPECT_TRUE(Module1::isSelected(0, i)) << i;
    EXPECT_TRUE(Module1::aThumbnails(i)) << i;
  }
  EXPECT_EQ(Module1::aAlbumSelected(0), 1);
  for (int a = 1; a < 4; ++a) {
    EXPECT_EQ(Module1::aAlbumSelected(a), 0) << a;
    EXPECT_FALSE(Module1::isSelected(a, 0)) << a;
  }
  EXPECT_EQ(Module1::currentAlbum, 0);
  EXPECT_EQ(Module1::currentAlbumPosition, 0);
  EXPECT_EQ(Module1::currentPreview, Module1::aAlbumImages(0, 0));
  EXPECT_EQ(Rows(W().PreviewSizePopup), (std::vector<std::string>{"Full Resolution", "TV output", "iPod Screen"}));
  EXPECT_EQ(W().PreviewSizePopup.ListIndex(), 0);
  EXPECT_EQ(W().previewCanvasXorgin, 0);
  EXPECT_EQ(W().scrollPosition, 0);
  EXPECT_EQ(W().ScrollBar1.Value(), 0);
  // The thumbnails came from the chosen volume, whatever its stale index said.
  EXPECT_EQ(Module1::currentiPod, Module1::VolumeIndexOf(pod));
  ExpectRunEnded();
}

// The ways out that report a problem. Each starts from a loaded library.
TEST_F(LoadRunTest, EveryExitSaysWhatHappenedAndEndsTheRun) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::vector<std::string> messages;
    bool emptied;
    std::string status;  // "" keeps the line as it was
  };
  const std::string before = "3 photos && 2 albums loaded";
  const Case cases[] = {
      {"empty library",
       [&] {
         fixtures::IpodLibrary lib(fixtures::IpodNano(), 0);
         const std::string pod = Present("Empty");
         lib.Write(pod);
         Choose(pod);
       },
       {PhotoDatabaseReader::kNoImagesInLibrary()}, true, ""},
      {"no Photo Database",
       [&] { Choose(Present("Bare")); },
       {BuildListThread::kNoPhotoDatabase()}, true, ""},
      {"Photos folder leading off the volume",
       [&] {
         fixtures::IpodLibrary lib(fixtures::IpodNano(), 2, {.writeAllSlots = false});
         lib.Write(root_ + "/Elsewhere");
         const std::string pod = Present("Linked");
         fs::create_directory_symlink(root_ + "/Elsewhere/Photos", pod + "/Photos");
         Choose(pod);
       },
       {BuildListThread::kNoPhotoDatabase()}, true, ""},
      {"volume left",
       [&] { Choose(root_ + "/Gone"); },
       {BuildListThread::kiPodLeft()}, true, ""},
      {"no chosen row",
       [&] {
         Present("Unlisted");
         Module1::iPodFound = true;
       },
       {BuildListThread::kNoPhotos()}, true, ""},
      // An iOS device is told in its library's own words, never an iPod's.
      {"iOS device whose copies are not ready",
       [&] { MobileDevice::connected = true; },
       {SQLPhotoLibraryReader::kNoLibrary()}, true, ""},
      {"iOS device whose copy pass brought no library",
       [&] { MobileDevice::connected = MobileDevice::databaseReady = true; },
       {SQLPhotoLibraryReader::kNoLibrary()}, true, ""},
      {"iOS device whose Photos.sqlite was refused for room",
       [&] {
         MobileDevice::connected = MobileDevice::databaseReady = true;
         MobileDevice::copyRefused = "Photos.sqlite (3.2 GB) was not copied from the device: ...";
       },
       {"Photos.sqlite (3.2 GB) was not copied from the device: ..."}, true, ""},
      {"device tool without its copy",
       [&] { Module1::MobileDeviceFound = true; },
       {BuildListThread::kNoPhotos()}, true, ""},
      {"damaged database",
       [&] {
         const std::string pod = Present("Damaged");
         fixtures::WriteFile(pod + "/Photos/Photo Database", "mhfd but nothing of a database");
         Choose(pod);
       },
       {PhotoDatabaseReader::kDamagedDatabase()}, false, "0 photos && 0 albums loaded"},
      // A load stopped by a failure leaves no half-read tables for a later
      // copy or preview to trip over.
      {"more image records than the list counts",
       [&] {
         fixtures::IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false});
         lib.db.imageCount = 3;
         const std::string pod = Present("Overfull");
         lib.Write(pod);
         Choose(pod);
       },
       {"OutOfBounds in Build New List"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tables::Fill({3, 2});
    Module1::previewPic = std::make_shared<fw::Picture>(8, 8);
    W().ConnectionStatic.SetText(before);
    c.setUp();

    auto t = Load();

    EXPECT_EQ(DialogScript::Messages(), c.messages);
    // Reset before the reading, or emptied with the library.
    EXPECT_EQ(Module1::totalAlbums, 0);
    if (c.emptied) {
      ExpectEmptied();
      EXPECT_FALSE(StageBegins(t->stages, "Loading Thumbnails..."));
    }
    EXPECT_EQ(W().ConnectionStatic.Text(), c.status.empty() ? before : c.status);
    ExpectRunEnded();

    ResetState();
    W().VolumePopup.DeleteAllRows();
    ::setenv("KESTROVA_VOLUMES", "", 1);
  }
}

// A failure the run does not expect is reported once, ends the run where it
// arose and still leaves the window usable: a refresh asked for meanwhile
// happens at the end.
TEST_F(LoadRunTest, FailureDuringTheReadingEndsTheRunCleanly) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string message;
  };
  const Case cases[] = {
      {"nil object", [] { throw fw::NilObjectException("gone"); }, "NilObject in Build New List"},
      {"out of bounds", [] { throw fw::OutOfBoundsException("past"); }, "OutOfBounds in Build New List"},
      {"anything else", [] { throw std::runtime_error("disk on fire"); }, "Error in Build New List: disk on fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::IpodLibrary lib(fixtures::IpodNano(), 20, {.writeAllSlots = false});
    lib.AddLibraryAlbum();
    const std::string pod = Present(std::string("Pod ") + c.what);
    lib.Write(pod);
    Choose(pod);
    auto t = std::make_shared<WatchedLoad>();
    t->inPart = "Part 1 of 3";
    t->atYield = 5;
    t->then = [&] {
      W().RefreshAction();
      c.raise();
    };

    Run(t);
    // The refresh at the end started the search timer.
    W().FindiPodTimer.SetMode(fw::Timer::ModeOff);

    EXPECT_EQ(DialogScript::Messages(), std::vector<std::string>{c.message});
    EXPECT_FALSE(StageBegins(t->stages, "Loading Thumbnails..."));
    EXPECT_EQ(W().ConnectionStatic.Text(), "No iPod found");
    EXPECT_EQ(W().VolumePopup.ListCount(), 0);
    ExpectRunEnded();

    ResetState();
    ::setenv("KESTROVA_VOLUMES", "", 1);
  }
}

TEST_F(LoadRunTest, CancelWhileReadingEmptiesCancelDuringThumbnailsKeepsTheLibrary) {
  for (const bool duringThumbnails : {false, true}) {
    SCOPED_TRACE(duringThumbnails ? "thumbnails" : "records");
    fixtures::IpodLibrary lib(fixtures::IpodNano(), 30, {.writeAllSlots = false});
    lib.AddLibraryAlbum();
    const std::string pod = Present(duringThumbnails ? "Thumbs" : "Records");
    lib.Write(pod);
    Choose(pod);
    W().ConnectionStatic.SetText("before");
    auto t = std::make_shared<WatchedLoad>();
    t->inPart = duringThumbnails ? "Part 3 of 3" : "Part 1 of 3";
    t->atYield = 10;

    Run(t);

    EXPECT_TRUE(DialogScript::Messages().empty());
    if (duringThumbnails) {
      ASSERT_EQ(Module1::totalImages, 30);
      EXPECT_EQ(W().ConnectionStatic.Text(), "30 photos && 1 albums loaded");
      EXPECT_EQ(Module1::aAlbumSelected(0), 1);
      EXPECT_TRUE(Module1::isSelected(0, 29));
      // The photos not reached share one placeholder.
      ASSERT_TRUE(Module1::aThumbnails(29));
      EXPECT_EQ(Module1::aThumbnails(28), Module1::aThumbnails(29));
      EXPECT_NE(Module1::aThumbnails(0), Module1::aThumbnails(29));
    } else {
      ExpectEmptied();
      EXPECT_FALSE(StageBegins(t->stages, "Loading Thumbnails..."));
      EXPECT_EQ(W().ConnectionStatic.Text(), "before");
    }
    ExpectRunEnded();

    ResetState();
    ::setenv("KESTROVA_VOLUMES", "", 1);
  }
}

// An iOS device's copies in the temporary folder: a Photo Database copy is
// read like an iPod's; a Photos.sqlite library shows its own sheet and, its
// reader not being there yet, keeps the tables as they stand.
TEST_F(LoadRunTest, IOSDeviceCopiesChooseTheBranch) {
  MobileDevice::connected = true;
  MobileDevice::databaseReady = true;
  fs::create_directories(Temporary());
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 4, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  fixtures::WriteFile(Temporary() + "/Photo Database", lib.DatabaseBytes());

  auto t = Load();
  EXPECT_EQ(t->stages.front(), "Locating iPod...");
  EXPECT_EQ(Module1::totalImages, 4);
  EXPECT_EQ(W().ConnectionStatic.Text(), "4 photos && 1 albums loaded");
  ExpectRunEnded();

  // A Photos.sqlite copy takes the iOS branch; one that is no database
  // empties the tables and says so rather than showing the last library.
  DialogScript::Clear();
  fixtures::WriteFile(Temporary() + "/PhotoData/Photos.sqlite", "SQLite format 3");
  tables::Fill({3});
  t = Load();
  EXPECT_EQ(t->stages, std::vector<std::string>{"Locating iOS Device..."});
  EXPECT_EQ(DialogScript::Messages(), std::vector<std::string>{SQLPhotoLibraryReader::kCannotOpen()});
  ExpectEmptied();
  ExpectRunEnded();
}

// --- The hand-off, on tables set directly -----------------------------------------

TEST_F(LoadRunTest, PopulateAlbumsChecksTheCurrentAlbumOrAlbumZero) {
  struct Case {
    int32_t current;
    std::vector<int> counts;
    int32_t album;  // the album checked afterwards; -1: none (no album)
  };
  const Case cases[] = {
      {2, {5, 3, 2}, 2},  // kept: it exists in the new library
      {3, {5, 3, 2}, 0},  // one past the new table
      {9, {5, 3, 2}, 0},
      {-1, {5, 3, 2}, 0},
      {1, {5, 0}, 1},     // an empty album: nothing checked, still state 1
      {4, {}, -1},        // no album at all
  };
  auto t = std::make_shared<BuildListThread>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "album " << c.current << " of " << c.counts.size());
    tables::Fill(c.counts);
    Module1::currentAlbum = c.current;
    Module1::currentAlbumPosition = 3;
    Module1::currentPreview = 4;
    Module1::previewPic = std::make_shared<fw::Picture>(8, 8);

    t->PopulateAlbums();

    EXPECT_TRUE(DialogScript::Messages().empty());
    EXPECT_EQ(Module1::currentAlbum, c.album < 0 ? 0 : c.album);
    EXPECT_EQ(Module1::currentAlbumPosition, 0);
    if (c.album < 0) {
      EXPECT_EQ(Module1::currentPreview, 0);
      EXPECT_FALSE(Module1::previewPic);
      continue;
    }
    for (size_t a = 0; a < c.counts.size(); ++a) {
      EXPECT_EQ(Module1::aAlbumSelected(a), static_cast<int>(a) == c.album ? 1 : 0) << a;
      for (int p = 0; p < c.counts[a]; ++p)
        EXPECT_EQ(Module1::isSelected(a, p), static_cast<int>(a) == c.album) << a << "," << p;
    }
    EXPECT_EQ(Module1::currentPreview, c.counts[c.album] > 0 ? Module1::aAlbumImages(c.album, 0) : 0);
  }
}

TEST_F(LoadRunTest, PopulateAlbumsDoesNothingOnceCancelled) {
  tables::Fill({4});
  Module1::currentPreview = 2;
  Module1::CancelList = true;
  std::make_shared<BuildListThread>()->PopulateAlbums();
  EXPECT_FALSE(Module1::isSelected(0, 0));
  EXPECT_EQ(Module1::aAlbumSelected(0), 0);
  EXPECT_EQ(Module1::currentPreview, 2);
}

TEST_F(LoadRunTest, PageStepIsTheCanvasHeightWorkedInWholeRows) {
  const int heights[][2] = {{440, 440}, {500, 500}, {123, 122}, {245, 244}};
  auto t = std::make_shared<BuildListThread>();
  tables::Fill({3});
  for (const auto& h : heights) {
    W().AlbumCanvas.SetHeight(h[0]);
    W().ScrollBar1.SetPageStep(1);
    t->PopulateAlbums();
    EXPECT_EQ(W().ScrollBar1.PageStep(), h[1]) << h[0];
  }
}

TEST_F(LoadRunTest, PreviewSizeRowsFollowPhotoZero) {
  struct Case {
    const char* fullRes;
    int32_t tvSize, screenFormat, screenSize;
    bool sql;
    std::vector<std::string> rows;
    int32_t photos = 1;
  };
  using R = std::vector<std::string>;
  const Case cases[] = {
      {"", 0, 1023, 46463, false, R{}},
      {"", 0, 1023, 46464, false, R{"iPod Screen"}},
      {":Full Resolution:2007:IMG_1.jpg", 691200, 1066, 153600, false,
       R{"Full Resolution", "TV output", "iPod Screen"}},
      {"", 1, 0, 0, false, R{"TV output"}},
      {"", 0, 4005, 0, false, R{"High Resolution"}},
      {"", 0, 4006, 46464, false, R{"High Resolution"}},  // never both screen rows
      {"", 0, 4035, 77440, false, R{"High Resolution"}},
      {"", 0, 0, 0, true, R{"High Resolution"}},
      {"x", 691200, 4005, 46464, false, R{}, 0},  // no photo, no versions
  };
  auto t = std::make_shared<BuildListThread>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fullRes << " " << c.tvSize << " " << c.screenFormat << " " << c.screenSize
                                    << (c.sql ? " sql" : ""));
    Module1::DimensionImageArrays(1);
    Module1::totalImages = c.photos;
    Module1::aFullResFile(0) = c.fullRes;
    Module1::aVideoInfo(0, 2) = c.tvSize;
    Module1::aFullScrInfo(0, 0) = c.screenFormat;
    Module1::aFullScrInfo(0, 2) = c.screenSize;
    // Photo 1 alone would give every row.
    Module1::aFullResFile(1) = "y";
    Module1::aVideoInfo(1, 2) = 691200;
    MobileDevice::PhotoLibraryIsSQL = c.sql;
    W().PreviewSizePopup.DeleteAllRows();
    W().PreviewSizePopup.AddRow("from the last library");

    t->PopulatePreviewSizePopup();

    EXPECT_EQ(Rows(W().PreviewSizePopup), c.rows);
    EXPECT_EQ(W().PreviewSizePopup.ListIndex(), c.rows.empty() ? -1 : 0);
  }
  EXPECT_TRUE(DialogScript::Messages().empty());
}

TEST_F(LoadRunTest, CleanUpEmptiesTheLibraryAndItsCounts) {
  tables::Fill({6, 2, 2});
  Module1::currentAlbum = 2;
  Module1::currentAlbumPosition = 1;
  Module1::currentPreview = 1;
  Module1::previewPic = std::make_shared<fw::Picture>(8, 8);
  std::make_shared<BuildListThread>()->CleanUp();
  ExpectEmptied();
  EXPECT_EQ(Module1::currentAlbumPosition, 0);
  EXPECT_EQ(Module1::aThumbnails.Count(), 0);
  EXPECT_EQ(Module1::isSelected.UBound(1), -1);
}

}  // namespace

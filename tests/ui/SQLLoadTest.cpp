// A load of an iOS device's photo library as the main window starts it: the
// copies in the temporary folder, read into the window's tables and albums
// with their thumbnails; then a next device whose copy cannot be read, which
// must not go on showing the first one's photos.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/DialogScript.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/PhotosSqliteWriter.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/BuildListThread.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

namespace fs = std::filesystem;
using fixtures::PhotosSqliteWriter;
using fw::testing::DialogScript;

// The bridge's copy of a device file, served from the test's bytes.
class DeviceLoad : public BuildListThread {
 public:
  // Written for whatever file the loader asks for, so it has to be filled before Run().
  std::string thumbnails;
  // The device paths asked for, in order. It shows which files a load wanted, and that a failed
  // load wanted none.
  std::vector<std::string> fetched;

 protected:
  // Takes the place of the copy from a device: notes the path and writes the prepared bytes where
  // the loader expects its local file.
  void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) override {
    fetched.push_back(devicePath);
    fixtures::WriteFile(local.NativePath(), thumbnails);
  }
};

class SQLLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device state and the tables are global, so they are reset here and again in TearDown.
    tables::ResetDeviceState();
    root_ = fixtures::MakeTempFolder("kp-sql-load");
    env_.Set("XDG_CONFIG_HOME", root_ + "/config");
    env_.Set("XDG_RUNTIME_DIR", root_ + "/run");
    env_.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
    env_.Set("KESTROVA_VOLUMES", "");
    for (const char* d : {"/config", "/run"}) fs::create_directories(root_ + d);
    ::chmod((root_ + "/run").c_str(), 0700);
    // This call also creates the window, so it comes after the folders and variables are in place.
    // With the timer off, no device search starts by itself and the test alone decides when a load
    // runs.
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  }
  void TearDown() override {
    // The windows go first and the temporary folder after them, so nothing on show still needs the
    // files when they are removed.
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(root_);
    tables::ResetDeviceState();
  }

  // Puts the variables back in its destructor, which runs after TearDown, so the windows are
  // closed under the test's own settings.
  ScopedEnv env_;
  std::string root_;
};

TEST_F(SQLLoadTest, IOSLibraryFillsTheWindowAndAnUnreadableOneEmptiesIt) {
  MainWindow& w = MainWindow::Instance();
  const std::string root = root_;
  const std::string photoData = root + "/run/kestrova-photo/PhotoData";

  // A later system's library of 12 photos in two synced albums.
  PhotosSqliteWriter lib(fixtures::PhotosSystem::Later);
  std::vector<fixtures::Pattern> slots;
  // Photo i is named IMG_(100 + i) and points at thumbnail slot i, which holds one solid colour.
  // That ties each name, table row and thumbnail to the same number.
  for (uint32_t i = 0; i < 12; ++i) {
    fixtures::PhotosAsset a;
    a.uuid = PhotosSqliteWriter::Uuid(i);
    a.file = "IMG_" + std::to_string(100 + i) + ".JPG";
    a.thumbnailIndex = i;
    lib.assets.push_back(a);
    slots.push_back(fixtures::SolidPattern(fixtures::SeedColour(i)));
  }
  // 50 and 51 lie outside the photos' 0 to 11, so no album shares an identifier with a photo.
  for (uint32_t n : {50, 51}) {
    fixtures::PhotosAlbum album;
    album.uuid = PhotosSqliteWriter::Uuid(n);
    album.title = "Trip " + std::to_string(n);
    lib.albums.push_back(album);
  }
  lib.Write(photoData + "/Photos.sqlite");
  // Each photo comes with its place in the album. Trip 50 lists photo 9 with 4 before photo 2 with
  // 1, so the list order and the places disagree on purpose.
  fixtures::WriteFile(photoData + "/assetsAlbumOrder",
                      fixtures::AlbumOrderPlist({{PhotosSqliteWriter::Uuid(50),
                                                  {{PhotosSqliteWriter::Uuid(9), 4}, {PhotosSqliteWriter::Uuid(2), 1}}},
                                                 {PhotosSqliteWriter::Uuid(51), {{PhotosSqliteWriter::Uuid(7), 0}}}},
                                                fixtures::PlistFormat::Binary));
  // Set by hand, as no device is connected: the database counts as ready and the load takes the
  // SQL reader's way.
  MobileDevice::connected = MobileDevice::databaseReady = MobileDevice::PhotoLibraryIsSQL = true;
  w.ScrollBar1.SetValue(0);

  auto t = std::make_shared<DeviceLoad>();
  t->thumbnails = fixtures::Ithmb120(slots);
  t->Run();
  // The load runs on a thread of its own, and everything checked below is its result, so the test
  // stops here if it does not finish.
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));

  EXPECT_TRUE(DialogScript::Messages().empty());
  EXPECT_EQ(t->fetched, std::vector<std::string>{"/PhotoData/Thumbnails/120x120.ithmb"});
  ASSERT_EQ(Module1::totalImages, 12);
  // The two synced albums plus "Photos", which comes first and holds all 12.
  ASSERT_EQ(Module1::totalAlbums, 3);
  EXPECT_EQ(w.ConnectionStatic.Text(), "12 photos && 3 albums loaded");
  EXPECT_EQ(Module1::aAlbumNames(0), "Photos");
  EXPECT_EQ(Module1::aAlbumNames(1), "Trip 50");
  ASSERT_EQ(Module1::aAlbumInfo(1), 2);
  // aAlbumImages gives an index into the image table, not a name. Sorting by place puts photo 2
  // (1) before photo 9 (4), and the names have lost their extension.
  EXPECT_EQ(Module1::aImageName(Module1::aAlbumImages(1, 0)), "IMG_102");
  EXPECT_EQ(Module1::aImageName(Module1::aAlbumImages(1, 1)), "IMG_109");
  EXPECT_EQ(Module1::aAlbumInfo(2), 1);
  // The album shown is checked and previewed; its photos have their thumbnails.
  EXPECT_EQ(Module1::aAlbumSelected(0), 1);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(Module1::isSelected(0, i)) << i;
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    EXPECT_EQ(Module1::aThumbnails(i)->Width(), 50);
  }
  // Two photos with different slot colours must differ at a point inside the thumbnail; one
  // picture used for every photo would fail.
  EXPECT_NE(Module1::aThumbnails(0)->RGBSurface().Pixel(25, 20), Module1::aThumbnails(1)->RGBSurface().Pixel(25, 20));
  ASSERT_EQ(w.PreviewSizePopup.ListCount(), 1);
  EXPECT_EQ(w.PreviewSizePopup.List(0), "High Resolution");
  // The fetched thumbnail file is only needed during the load and must be gone from the temporary
  // folder afterwards.
  EXPECT_FALSE(fs::exists(root + "/run/kestrova-photo/120x120.ithmb"));
  EXPECT_FALSE(Module1::BuildThreadRunning);
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_FALSE(ProgressWindowMain::Exists());

  // The next device's copy is no database: said so, and nothing of the
  // first device stays on show.
  fixtures::WriteFile(photoData + "/Photos.sqlite", std::string(8192, '\x5a'));
  auto next = std::make_shared<DeviceLoad>();
  next->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));

  EXPECT_EQ(DialogScript::Messages(), std::vector<std::string>{SQLPhotoLibraryReader::kCannotOpen()});
  EXPECT_EQ(Module1::totalImages, 0);
  EXPECT_EQ(Module1::aImageName.Count(), 0);
  EXPECT_EQ(Module1::aAlbumInfo.Count(), 0);
  EXPECT_FALSE(Module1::previewPic);
  // The load gives up at the database, before it asks the device for thumbnails.
  EXPECT_TRUE(next->fetched.empty());
  EXPECT_FALSE(Module1::BuildThreadRunning);
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_FALSE(ProgressWindowMain::Exists());
}

}  // namespace

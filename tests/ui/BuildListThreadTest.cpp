// The loader thread shows what its readers tell in the progress sheet and in
// message boxes, and survives whatever happens to the sheet while it yields.
#include "ui/BuildListThread.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/iPhoneShell.h"
#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/TestHooks.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/ProgressWindowMain.h"

namespace {

// Runs the Photo Database stages as a load does; onYield runs at every yield.
class StagesThread : public BuildListThread {
 public:
  explicit StagesThread(int volume) : volume_(volume) {}
  // Reads the database at path (a device's copy) instead of a volume's.
  explicit StagesThread(std::string path) : path_(std::move(path)) {}
  std::function<void(int)> onYield;
  int yields = 0;

 protected:
  void Event_Run() override {
    MakeSplitters();
    if (path_.empty())
      ReadPhotoDatabase(*PhotoPath::DatabaseFile(*fw::Volume(volume_)));
    else
      ReadPhotoDatabase(fw::FolderItem(path_));
    if (!Module1::CancelList) CreateThumPics();
  }
  void Yield() override {
    ++yields;
    if (onYield) onYield(yields);
    BuildListThread::Yield();
  }

 private:
  int volume_ = -1;
  std::string path_;
};

// The device tool played in process: each "gfr" is answered on the event
// loop, as the tool's output arrives, by copying the file from a folder laid
// out as the device; files named in refuseOnce fail their first request, and
// a file over the request's limit fails naming its size, as the tool does.
class PlayedTool : public iPhoneShell {
 public:
  explicit PlayedTool(std::string device) : device_(std::move(device)) {
    isConnectediPhone = isRegisterediPhone = true;
  }
  std::vector<std::string> lines;
  std::set<std::string> refuseOnce;
  bool silent = false;  // never answers

 protected:
  void WriteLine(const std::string& line) override {
    lines.push_back(line);
    if (silent || line.rfind("gfr ", 0) != 0) return;
    const size_t a = line.find(" ||| "), b = line.find(" ||| ", a + 5);
    const std::string remote = line.substr(4, a - 4), local = line.substr(a + 5, b - a - 5);
    const size_t limit = std::stoull(line.substr(b + 5));
    std::string reply = "File Open Failed\n";
    if (!refuseOnce.erase(remote)) {
      const std::string bytes = fixtures::ReadFile(device_ + remote);
      if (bytes.size() > limit) {
        reply = "Copy Failed. ERROR totalread. File Size: " + std::to_string(bytes.size()) + "\n";
      } else {
        fixtures::WriteFile(local, bytes);
        reply = "Copy Finished. Bytes Copied: " + std::to_string(bytes.size()) + "\n";
      }
    }
    std::weak_ptr<bool> alive = alive_;
    fw::PostToEventLoop([this, alive, reply] {
      if (!alive.expired()) Event_DataAvailable(reply);
    });
  }

 private:
  std::string device_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LoaderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
    folder = fixtures::MakeTempFolder("kp-thread");
    ::setenv("KESTROVA_VOLUMES", folder.c_str(), 1);
    for (int i = 0; i < fw::VolumeCount(); ++i)
      if (fw::Volume(i)->NativePath() == folder) volume = i;
    ASSERT_GE(volume, 0);
    Module1::currentiPod = volume;
  }
  void TearDown() override {
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    fw::Thread::Sleep(0);
    ::unsetenv("KESTROVA_VOLUMES");
    Module1::ipSHL = nullptr;
    Module1::ResetToStartValues();
    fixtures::RemoveTree(folder);
  }
  // lib on a device folder, and the copy of its Photo Database the device
  // tool brought into the temporary folder ("" when there is none).
  std::string OnDevice(fixtures::IpodLibrary& lib) {
    lib.AddLibraryAlbum();
    lib.Write(folder);
    auto temporary = fw::SpecialFolder::Temporary();
    if (!temporary) return "";
    const std::string copy = temporary->NativePath() + "/Photo Database";
    fixtures::WriteFile(copy, fixtures::ReadFile(folder + "/Photos/Photo Database"));
    return copy;
  }
  void Run(const std::shared_ptr<StagesThread>& t) {
    t->Run();
    ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  }

  std::string folder;
  int volume = -1;
};

TEST_F(LoaderThreadTest, StagesWriteTheSheet) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  lib.Write(folder);
  auto t = std::make_shared<StagesThread>(volume);
  std::vector<std::string> parts;
  t->onYield = [&](int) {
    const std::string part = ProgressWindowMain::Instance().StatusText2.Text();
    if (parts.empty() || parts.back() != part) parts.push_back(part);
  };

  Run(t);

  EXPECT_EQ(parts, (std::vector<std::string>{"Part 1 of 3", "Part 2 of 3", "Part 3 of 3"}));
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  EXPECT_EQ(sheet.StatusText1.Text(), "Loading Thumbnails...   1 of 5");
  EXPECT_EQ(sheet.ProgressBar1.Maximum(), 5);
  EXPECT_EQ(sheet.ProgressBar1.Value(), 5);
  EXPECT_EQ(Module1::totalImages, 5);
  ASSERT_NE(Module1::aThumbnails(4), nullptr);
  EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());
}

TEST_F(LoaderThreadTest, ReadersMessagesAreMessageBoxes) {
  fixtures::WriteFile(folder + "/Photos/Photo Database", "not a database");
  Run(std::make_shared<StagesThread>(volume));
  EXPECT_EQ(fw::testing::DialogScript::Messages(),
            std::vector<std::string>{PhotoDatabaseReader::kDamagedDatabase()});
}

// The sheet has no close box, and a close asked for by the user (a window
// manager's shortcut) is refused: the load goes on writing the same sheet.
TEST_F(LoaderThreadTest, UserCannotCloseTheSheetUnderTheLoader) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 30, {.writeAllSlots = false});
  lib.Write(folder);
  auto t = std::make_shared<StagesThread>(volume);
  t->onYield = [&](int n) {
    if (n == 10) fw::testing::UserCloses(ProgressWindowMain::Instance());
  };

  Run(t);

  ASSERT_TRUE(ProgressWindowMain::Exists());
  EXPECT_FALSE(fw::testing::HasCloseBox(ProgressWindowMain::Instance()));
  EXPECT_EQ(ProgressWindowMain::Instance().StatusText2.Text(), "Part 3 of 3");
}

// Closed by its owner while the loader yields, the sheet is gone when the
// loader next writes: it must write a fresh sheet, not the freed one.
TEST_F(LoaderThreadTest, SheetClosedWhileTheLoaderYieldsIsNeverWrittenAfterwards) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 30, {.writeAllSlots = false});
  lib.AddLibraryAlbum();
  lib.Write(folder);
  auto t = std::make_shared<StagesThread>(volume);
  t->onYield = [&](int n) {
    if (n % 7 == 0 && n < 60) {
      ProgressWindowMain::Instance().Close();
      fw::Thread::Sleep(1);  // the event loop deletes the closed sheet
    }
  };

  Run(t);

  EXPECT_EQ(Module1::totalImages, 30);
  EXPECT_EQ(ProgressWindowMain::Instance().StatusText2.Text(), "Part 3 of 3");
}

// A device served by the device tool: each thumbnail file is asked for with
// the thumbnail limit and waited for while the event loop runs; a refused
// one is asked for again by the next photo that needs it, a file fetched is
// fetched once, and every copy is gone at the end.
TEST_F(LoaderThreadTest, ThumbnailFilesComeThroughTheDeviceTool) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false, .photosPerFile = 3});
  const std::string copy = OnDevice(lib);
  ASSERT_FALSE(copy.empty());
  // The thumbnails of photos 0 to 2 lie in one file, of photos 3 and 4 in another.
  const std::string format = std::to_string(lib.FormatOfRole(fixtures::Role::Thumbnail)->formatId);
  const std::string first = "F" + format + "_1.ithmb", second = "F" + format + "_2.ithmb";
  ASSERT_TRUE(lib.files.count(first) && lib.files.count(second));
  auto tool = std::make_shared<PlayedTool>(folder);
  tool->refuseOnce = {"/Photos/Thumbs/" + first};
  Module1::ipSHL = tool;
  Module1::MobileDeviceFound = true;

  Run(std::make_shared<StagesThread>(copy));

  const std::string t = fw::SpecialFolder::Temporary()->NativePath();
  auto request = [&](const std::string& name) {
    return "gfr /Photos/Thumbs/" + name + " ||| " + t + "/" + name + " ||| 262144000";
  };
  // Photo 0's request is refused; photo 1 asks again; photos 3 and 4 share the second file.
  EXPECT_EQ(tool->lines, (std::vector<std::string>{request(first), request(first), request(second)}));
  EXPECT_EQ(Module1::aThumbnails(0), nullptr);
  for (int i = 1; i < 5; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    EXPECT_NE(Module1::aThumbnails(i)->RGBSurface().Pixel(25, 20) & 0xFFFFFF, 0u) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(t + "/" + first));
  EXPECT_FALSE(std::filesystem::exists(t + "/" + second));
  EXPECT_FALSE(Module1::CancelList);
  EXPECT_TRUE(fw::testing::DialogScript::Messages().empty());
  std::filesystem::remove(copy);
}

// Thumbnail files without room in the private folder: each is asked for
// with no more than fits and refused by the tool, and the load tells the
// first refusal once, with its size and the folder, as over the bridge.
TEST_F(LoaderThreadTest, ThumbnailFilesWithoutRoomAreToldOnceALoad) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 5, {.writeAllSlots = false, .photosPerFile = 3});
  const std::string copy = OnDevice(lib);
  ASSERT_FALSE(copy.empty());
  const std::string format = std::to_string(lib.FormatOfRole(fixtures::Role::Thumbnail)->formatId);
  const std::string first = "F" + format + "_1.ithmb", second = "F" + format + "_2.ithmb";
  const std::string t = fw::SpecialFolder::Temporary()->NativePath();
  // Room for 100 bytes.
  fw::testing::PretendFreeSpace(t, (int64_t{64} << 20) + 100);
  auto tool = std::make_shared<PlayedTool>(folder);
  Module1::ipSHL = tool;
  Module1::MobileDeviceFound = true;

  Run(std::make_shared<StagesThread>(copy));
  fw::testing::PretendFreeSpace(t, -1);

  ASSERT_FALSE(tool->lines.empty());
  EXPECT_EQ(tool->lines[0], "gfr /Photos/Thumbs/" + first + " ||| " + t + "/" + first + " ||| 100");
  const std::vector<std::string> told = fw::testing::DialogScript::Messages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(first + " (", 0), 0u) << told[0];
  EXPECT_NE(told[0].find("was not copied from the device: the folder \"" + t + "\""), std::string::npos) << told[0];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Module1::aThumbnails(i), nullptr) << i;
  EXPECT_FALSE(std::filesystem::exists(t + "/" + first));
  EXPECT_FALSE(std::filesystem::exists(t + "/" + second));
  std::filesystem::remove(copy);
}

// A tool that never answers: Cancel ends the wait, and the photos not
// reached get the plain picture.
TEST_F(LoaderThreadTest, CancelEndsTheWaitForTheDeviceTool) {
  fixtures::IpodLibrary lib(fixtures::IpodNano(), 4, {.writeAllSlots = false});
  const std::string copy = OnDevice(lib);
  ASSERT_FALSE(copy.empty());
  auto tool = std::make_shared<PlayedTool>(folder);
  tool->silent = true;
  Module1::ipSHL = tool;
  Module1::MobileDeviceFound = true;
  // Cancel is pressed on the event loop once the wait has begun (asked
  // again at every turn of the loop until then, while the tool is there).
  auto pressWhenWaiting = std::make_shared<std::function<void()>>();
  *pressWhenWaiting = [weak = std::weak_ptr<PlayedTool>(tool), again = std::weak_ptr(pressWhenWaiting)] {
    auto t = weak.lock();
    if (!t) return;
    if (t->waitingForFile) {
      ProgressWindowMain::Instance().CancelButton.Push();
    } else if (auto next = again.lock()) {
      fw::PostToEventLoop(*next);
    }
  };
  fw::PostToEventLoop(*pressWhenWaiting);
  Run(std::make_shared<StagesThread>(copy));

  EXPECT_EQ(tool->lines.size(), 1u);
  for (int i = 1; i < 4; ++i) {
    ASSERT_NE(Module1::aThumbnails(i), nullptr) << i;
    EXPECT_EQ(Module1::aThumbnails(i)->RGBSurface().Pixel(25, 20) & 0xFFFFFF, 0u) << i;
  }
  EXPECT_FALSE(Module1::CancelList);
  std::filesystem::remove(copy);
}

}  // namespace

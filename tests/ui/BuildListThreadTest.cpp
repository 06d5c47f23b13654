// The loader thread shows what its readers tell in the progress sheet and in
// message boxes, and survives whatever happens to the sheet while it yields.
#include "ui/BuildListThread.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "framework/Thread.h"
#include "framework/Window.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/ProgressWindowMain.h"

namespace {

// Runs the Photo Database stages as a load does; onYield runs at every yield.
class StagesThread : public BuildListThread {
 public:
  explicit StagesThread(int volume) : volume_(volume) {}
  std::function<void(int)> onYield;
  int yields = 0;

 protected:
  void Event_Run() override {
    MakeSplitters();
    ReadPhotoDatabase(*PhotoPath::DatabaseFile(*fw::Volume(volume_)));
    if (!Module1::CancelList) CreateThumPics();
  }
  void Yield() override {
    ++yields;
    if (onYield) onYield(yields);
    BuildListThread::Yield();
  }

 private:
  int volume_;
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
    Module1::ResetToStartValues();
    fixtures::RemoveTree(folder);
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

}  // namespace

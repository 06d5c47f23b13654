/*
 * Checks how an iPod's iTunesPrefs file is made ready for copying, which leftover helper processes
 * get stopped, and what unmounting a plain folder reports. The ForceManualMode tests share one
 * fixture: it builds a volume, makes it the menu's chosen row, writes a prefs file with known
 * bytes, queues Yes and No answers, and then compares the questions asked and the file left
 * behind. The process tests start real children and read their state back. Module1 holds its state
 * in statics, so each test depends on the setup putting the chosen row and paths back first.
 */
#include "device/DevicePreparation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Processes.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Unmount.h"
#include "tests/device/DeviceTestSupport.h"

namespace {

using devtest::DeviceTest;

const char* const kSyncTitle = "Turn off iTunes Photo Sync?";
const char* const kDiskUseTitle = "Turn on Enable Disk Use";
// Values for the answer queue, where true means Yes; they say nothing about which button is the
// default.
constexpr bool kYes = true, kNo = false;

// Fixture with one iPod volume, already chosen in the device menu. Tests change one thing from
// this state, such as the row, the volumes or the files, and then call ForceManualMode.
class ForceManualModeTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    volume_ = MakeVolume("Nano", true);
    ChooseNano();
  }
  // The Nano is the one mounted volume and the device menu's chosen row.
  void ChooseNano() {
    PresentVolumes({volume_});
    Module1::MobileDeviceFound = false;
    // One row is left, index 0, and the menu's listIndex of 0 points at it. An index such as 3
    // therefore has no volume behind it.
    Module1::aAvailableiPodPaths.Redim(0);
    Module1::aAvailableiPodPaths(0) = volume_;
    menu_.listIndex = 0;
    // Cleared here as well as at setup, because a test that loops over arrangements calls this
    // again for each one.
    windows_.questions.clear();
    windows_.answers.clear();
  }
  std::string PrefsPath() const { return volume_ + "/iPod_Control/iTunes/iTunesPrefs"; }
  // An iTunesPrefs of size bytes, every byte its own value but the two settings.
  std::string WritePrefs(size_t size, int diskUse, int photoSync) {
    std::string bytes;
    // With 64 bytes the filler runs from 0x40 to 0x7F, so it never looks like a setting of 0, 1 or
    // 2, and a byte moved or overwritten by mistake shows up in the comparison.
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(0x40 + i));
    // Disk use is at offset 31 and photo sync at offset 52. A file of 53 bytes is the smallest
    // that holds both; one of 52 ends at offset 51 and gets no sync byte.
    if (size > 31) bytes[31] = static_cast<char>(diskUse);
    if (size > 52) bytes[52] = static_cast<char>(photoSync);
    fixtures::WriteFile(PrefsPath(), bytes);
    return bytes;
  }
  // Tells a file that was replaced from one left alone: the same content written to a new file and
  // moved into place still gets another inode number.
  ino_t Inode() const {
    struct stat st {};
    ::stat(PrefsPath().c_str(), &st);
    return st.st_ino;
  }
  std::vector<std::string> iTunesFolder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(volume_ + "/iPod_Control/iTunes"))
      names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The first line of every question asked.
  std::vector<std::string> Questions() const {
    std::vector<std::string> titles;
    // Titles end at the first carriage return; with none, find gives npos and substr keeps the
    // whole text.
    for (const auto& q : windows_.questions) titles.push_back(q.text.substr(0, q.text.find('\r')));
    return titles;
  }
  std::string volume_;
};

TEST_F(ForceManualModeTest, AnswersDecideWhichBytesAreWritten) {
  // One row of prefs bytes, the answers queued, and what must follow. A photoSyncAfter of -1 means
  // the file has no sync byte to compare.
  struct Case {
    const char* what;
    size_t size;
    int diskUse, photoSync;
    std::vector<bool> answers;
    std::vector<std::string> questions;
    int diskUseAfter, photoSyncAfter;
    bool rewritten;
  };
  const Case cases[] = {
      {"sync on, Yes turns it off and disk use on", 64, 0, 1, {kYes}, {kSyncTitle}, 1, 0, true},
      {"sync on, No, then disk use Yes", 64, 0, 1, {kNo, kYes}, {kSyncTitle, kDiskUseTitle}, 1, 1, true},
      {"sync on, No to both", 64, 0, 1, {kNo, kNo}, {kSyncTitle, kDiskUseTitle}, 0, 1, false},
      {"sync on, disk use on, No", 64, 1, 1, {kNo}, {kSyncTitle}, 1, 1, false},
      {"sync 2 is not on", 64, 0, 2, {kYes}, {kDiskUseTitle}, 1, 2, true},
      {"sync off, disk use Yes", 64, 0, 0, {kYes}, {kDiskUseTitle}, 1, 0, true},
      {"sync off, disk use on", 64, 1, 0, {}, {}, 1, 0, false},
      {"disk use 2 counts as on", 64, 2, 0, {}, {}, 2, 0, false},
      {"53 bytes hold both", 53, 0, 1, {kYes}, {kSyncTitle}, 1, 0, true},
      {"52 bytes are too short", 52, 0, 0, {}, {}, 0, -1, false},
  };
  for (const Case& c : cases) {
    windows_.questions.clear();
    // Replaces the whole queue, so an answer one row left unused cannot reach the next.
    windows_.answers.assign(c.answers.begin(), c.answers.end());
    std::string expected = WritePrefs(c.size, c.diskUse, c.photoSync);
    const ino_t before = Inode();

    Module1::ForceManualMode();

    EXPECT_EQ(Questions(), c.questions) << c.what;
    // Only the two setting bytes may differ from what was written. For sync 1 and disk use 0
    // answered Yes, offset 31 becomes 1 and offset 52 becomes 0 after a single question.
    expected[31] = static_cast<char>(c.diskUseAfter);
    if (c.photoSyncAfter >= 0) expected[52] = static_cast<char>(c.photoSyncAfter);
    EXPECT_EQ(fixtures::ReadFile(PrefsPath()), expected) << c.what;
    // A changed file must be a new one, and an unchanged one must not be touched, even when
    // questions were asked and answered No.
    EXPECT_EQ(Inode() != before, c.rewritten) << c.what;
    // No temporary or backup file may stay beside the prefs.
    EXPECT_EQ(iTunesFolder(), std::vector<std::string>{"iTunesPrefs"}) << c.what;
  }
}

TEST_F(ForceManualModeTest, QuestionsHaveTheirTextsAndDefaultButtons) {
  // Both answers are No, because a Yes to the photo question settles disk use too and the second
  // question would never be asked.
  windows_.answers.push_back(kNo);
  windows_.answers.push_back(kNo);
  WritePrefs(64, 0, 1);
  Module1::ForceManualMode();
  const std::string cr2 = "\r\r";
  const std::string sync =
      "Turn off iTunes Photo Sync?" + cr2 +
      "If your iPod is configured to sync photos with THIS computer when iTunes opens it may erase your photos if "
      "the photos are no longer on this computer." +
      cr2 +
      "Pressing Yes below will turn off Photo syncing for this iPod. If you disable Photo sync on your iPod your "
      "iPod photos will not be erased by iTunes, but the next time you wish to transfer photos iTunes will notify "
      "you that it must erase the previous photos on your iPod first." +
      cr2 + "Pressing no will leave your iPod unchanged." + cr2 +
      "If your iPod photos are not synced with this computer then we advise you press No.";
  const std::string diskUse = "Turn on Enable Disk Use" + cr2 +
                              "Your iPod must be set to Enable Disk Use to work with Kestrova Photo. Pressing Yes "
                              "will turn on Enable Disk use for this iPod. Pressing no will leave your iPod unchanged.";
  const auto& asked = windows_.questions;
  // Stops the test here if a question is missing, since both entries are indexed below.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, sync);
  EXPECT_EQ(asked[1].text, diskUse);
  // The photo question leaves the iPod unchanged on Return; the disk-use one turns it on.
  EXPECT_TRUE(asked[0].noIsDefault);
  EXPECT_FALSE(asked[1].noIsDefault);
}

TEST_F(ForceManualModeTest, AShuffleGetsTheNoticeAndItsPrefsStayUnread) {
  const std::string bytes = WritePrefs(64, 0, 1);
  // The presence of iTunesSD is what marks the iPod as a shuffle here; the prefs would otherwise
  // lead to both questions.
  fixtures::WriteFile(volume_ + "/iPod_Control/iTunes/iTunesSD", "shuffle");
  const ino_t before = Inode();
  Module1::ForceManualMode();
  EXPECT_EQ(menu_.shuffleNotices, 1);
  EXPECT_TRUE(windows_.questions.empty() && windows_.messages.empty());
  EXPECT_EQ(fixtures::ReadFile(PrefsPath()), bytes);
  EXPECT_EQ(Inode(), before);

  DeviceMenu::Unregister(&menu_);  // no window: no notice, still no question
  Module1::currentiPodPath = volume_;
  Module1::ForceManualMode();
  EXPECT_EQ(menu_.shuffleNotices, 1);
  EXPECT_TRUE(windows_.questions.empty() && windows_.messages.empty());
}

TEST_F(ForceManualModeTest, NothingHappensWithoutADiskModeiPodChosen) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"copies made by the device tools", [] { Module1::MobileDeviceFound = true; }},
      {"chosen volume left", [this] { PresentVolumes({}); }},
      {"no row chosen", [this] { menu_.listIndex = -1; }},
      {"row without a volume", [this] { menu_.listIndex = 3; }},
      {"no iTunesPrefs", [this] { std::filesystem::remove(PrefsPath()); }},
  };
  for (const Case& c : cases) {
    // Undoes the previous row's arrangement, and WritePrefs then brings back a prefs file it may
    // have removed.
    ChooseNano();
    const std::string bytes = WritePrefs(64, 0, 1);
    c.arrange();
    // Read after the arrangement, so the row that removes the file also checks that it is not
    // created again.
    const bool hadPrefs = std::filesystem::exists(PrefsPath());
    Module1::ForceManualMode();
    EXPECT_TRUE(windows_.questions.empty() && windows_.messages.empty()) << c.what;
    EXPECT_EQ(std::filesystem::exists(PrefsPath()), hadPrefs) << c.what;
    if (hadPrefs) {
      EXPECT_EQ(fixtures::ReadFile(PrefsPath()), bytes) << c.what;
    }
  }
}

TEST_F(ForceManualModeTest, iTunesIsStoppedBeforeThePhotoQuestionAndTheShuffleNotice) {
  // Our own child named iTunes, with SIGQUIT blocked so that it stays to
  // show the signal.
  {
    devtest::NamedSleeper iTunes(root_, "iTunes", true);
    ASSERT_GT(iTunes.Pid(), 0);
    windows_.answers.push_back(kNo);
    windows_.answers.push_back(kNo);
    WritePrefs(64, 0, 1);
    Module1::ForceManualMode();
    EXPECT_TRUE(iTunes.QuitPending());
  }
  // A fresh process, because a signal still pending on the first would make this check pass by
  // itself.
  devtest::NamedSleeper iTunes(root_, "iTunes", true);
  ASSERT_GT(iTunes.Pid(), 0);
  fixtures::WriteFile(volume_ + "/iPod_Control/iTunes/iTunesSD", "shuffle");
  Module1::ForceManualMode();
  EXPECT_TRUE(iTunes.QuitPending());
}

// Only tools their program left behind are stopped: a running program's
// own (another copy of this one, a test) are not touched.
TEST_F(DeviceTest, KillProcessQuitsOnlyLeftoverTools) {
  const std::string name = devtest::UniqueName("kpquit", 14);
  // This child's parent is the running test, so it is not a leftover although its name matches.
  devtest::NamedSleeper child(root_, name, true);
  ASSERT_GT(child.Pid(), 0);
  Module1::KillProcess(name);
  EXPECT_FALSE(child.QuitPending());
  EXPECT_TRUE(child.Running());

  // A leftover: its starter (a shell) has ended, so it belongs to init now.
  const std::string orphanName = devtest::UniqueName("kporph", 14);
  const std::string path = root_ + "/" + orphanName;
  // The process takes its name from the executable file, so sleep is copied under the unique name.
  std::filesystem::copy_file("/bin/sleep", path);
  ::chmod(path.c_str(), 0700);
  // The job's output goes to /dev/null so it does not hold the pipe open; the shell prints the
  // job's pid and ends, and pclose waits for that before the parent is read.
  FILE* shell = ::popen(("'" + path + "' 30 >/dev/null 2>&1 & echo $!").c_str(), "r");
  ASSERT_NE(shell, nullptr);
  long pid = 0;
  ASSERT_EQ(std::fscanf(shell, "%ld", &pid), 1);
  ::pclose(shell);
  auto field = [pid](const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return std::string();
  };
  const std::string parent = field("PPid:");
  // A blank value means the process is already gone, and the check also keeps stol from throwing
  // on it.
  if (parent.find_first_not_of(" \t") == std::string::npos || std::stol(parent) != 1) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    GTEST_SKIP() << "orphans here are taken by a reaper other than init";
  }
  // A shell's background job ignores SIGQUIT, so the layer's call is asked
  // for another signal here; it finds the same processes KillProcess does.
  // Several names are looked for in one pass, each as exactly as one alone.
  EXPECT_EQ(fw::KillOrphanedProcesses(name, SIGTERM), 0);
  // The count is 1: the first name belongs to this test's own child, the second is only a prefix,
  // and the third is the orphan.
  EXPECT_EQ(fw::KillOrphanedProcesses(std::vector<std::string>{name, orphanName.substr(0, 10), orphanName}, SIGTERM), 1);
  bool ended = false;
  // Waits at most about two seconds, 200 rounds of 10 ms. A missing status file, a zombie or a
  // dead state all count as ended.
  for (int i = 0; i < 200 && !ended; ++i) {
    const std::string state = field("State:");
    ended = state.empty() || state.find('Z') != std::string::npos || state.find('X') != std::string::npos;
    if (!ended) ::usleep(10000);
  }
  EXPECT_TRUE(ended);
  if (!ended) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST_F(DeviceTest, UnmountingAFolderVolumeFailsAndAnUnknownNameIsNoFailure) {
  const std::string name = devtest::UniqueName("Folder iPod ", 18);
  const std::string folder = MakeVolume(name, true);
  PresentVolumes({folder});
  EXPECT_EQ(UnmountVolume::FSUnmountVolume(name), fw::kNoSuchVolume);
  std::string otherCase = name;
  // Names match without regard to case, so this finds the folder and fails like the exact name,
  // while the unknown name below returns 0.
  otherCase[0] = 'f';
  EXPECT_EQ(UnmountVolume::FSUnmountVolume(otherCase), fw::kNoSuchVolume);
  EXPECT_EQ(UnmountVolume::FSUnmountVolume(name + "x"), 0);
  EXPECT_EQ(UnmountVolume::FSUnmountVolume(fw::FolderItem(folder)), fw::kNoSuchVolume);
  EXPECT_EQ(UnmountVolume::FSUnmountVolumeAt(folder), fw::kNoSuchVolume);
  // An unknown path is a failure, unlike an unknown name.
  EXPECT_EQ(UnmountVolume::FSUnmountVolumeAt(root_ + "/not a volume"), fw::kNoSuchVolume);
  EXPECT_TRUE(std::filesystem::exists(folder + "/iPod_Control"));
  EXPECT_TRUE(windows_.questions.empty() && windows_.messages.empty());
}

}  // namespace

// The layer's process stopper and unmount, as the device code uses them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/Processes.h"
#include "framework/core/Unmount.h"
#include "tests/device/DeviceTestSupport.h"

namespace {

class KillProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fixtures::MakeTempFolder("kp-kill"); }
  void TearDown() override { fixtures::RemoveTree(dir_); }
  std::string dir_;
};

TEST_F(KillProcessesTest, SignalsOurChildByItsExactName) {
  const std::string name = devtest::UniqueName("kpsleep", 13);
  devtest::NamedSleeper child(dir_, name);
  ASSERT_GT(child.Pid(), 0);
  EXPECT_EQ(fw::KillProcesses(name.substr(0, 10), SIGTERM), 0);  // a prefix is another name
  EXPECT_EQ(fw::KillProcesses(name + "x", SIGTERM), 0);
  EXPECT_EQ(fw::KillProcesses("", SIGTERM), 0);
  EXPECT_EQ(fw::KillProcesses(dir_ + "/" + name, SIGTERM), 0);  // names, not paths
  EXPECT_TRUE(child.Running());
  EXPECT_EQ(fw::KillProcesses(name, SIGTERM), 1);
  EXPECT_EQ(child.EndingSignal(), SIGTERM);
}

// A look started ahead is what the next stop of the same names signals from,
// after the checks a stop makes: a process found that has gone meanwhile is
// not counted, and a look for other names is not used.
TEST_F(KillProcessesTest, ALookAheadIsSignalledFromAfterTheSameChecks) {
  const std::string name = devtest::UniqueName("kpahead", 13);
  {
    devtest::NamedSleeper child(dir_, name);
    ASSERT_GT(child.Pid(), 0);
    fw::FindProcessesAhead({name});
    EXPECT_EQ(fw::KillProcesses(name, SIGTERM), 1);
    EXPECT_EQ(child.EndingSignal(), SIGTERM);
  }
  {
    devtest::NamedSleeper child(dir_, name);
    ASSERT_GT(child.Pid(), 0);
    fw::FindProcessesAhead({name});
    ::kill(child.Pid(), SIGKILL);
    EXPECT_EQ(child.EndingSignal(), SIGKILL);
    EXPECT_EQ(fw::KillProcesses(name, SIGTERM), 0);
  }
  {
    devtest::NamedSleeper child(dir_, name);
    ASSERT_GT(child.Pid(), 0);
    fw::FindProcessesAhead({name + "x"});
    EXPECT_EQ(fw::KillProcesses(name, SIGTERM), 1);
    EXPECT_EQ(child.EndingSignal(), SIGTERM);
  }
}

TEST_F(KillProcessesTest, NamesPastFifteenCharactersAreComparedWhole) {
  // The kernel keeps both as the same 15 characters.
  const std::string stem = devtest::UniqueName("kplong", 15);
  devtest::NamedSleeper alpha(dir_, stem + "-alpha");
  devtest::NamedSleeper bravo(dir_, stem + "-bravo");
  ASSERT_GT(alpha.Pid(), 0);
  ASSERT_GT(bravo.Pid(), 0);
  EXPECT_EQ(fw::KillProcesses(stem, SIGTERM), 0);
  EXPECT_EQ(fw::KillProcesses(stem + "-alpha", SIGTERM), 1);
  EXPECT_EQ(alpha.EndingSignal(), SIGTERM);
  EXPECT_TRUE(bravo.Running());
  EXPECT_EQ(fw::KillProcesses(stem + "-bravo", SIGTERM), 1);
  EXPECT_EQ(bravo.EndingSignal(), SIGTERM);
}

TEST_F(KillProcessesTest, NeverSignalsTheCaller) {
  char own[16] = {};
  ASSERT_EQ(::prctl(PR_GET_NAME, own), 0);
  const std::string name = devtest::UniqueName("kpself", 12);
  devtest::NamedSleeper twin(dir_, name);
  ASSERT_GT(twin.Pid(), 0);
  ASSERT_EQ(::prctl(PR_SET_NAME, name.c_str()), 0);
  // SIGCONT leaves a running process as it is, should the caller be hit.
  const int signalled = fw::KillProcesses(name, SIGCONT);
  ::prctl(PR_SET_NAME, own);
  EXPECT_EQ(signalled, 1);
}

TEST(UnmountTest, MountSourcesComeFromTheVisibleMount) {
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 8:17 / /media/user/My\\040iPod rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw\n"
      "31 22 0:5 / /proc rw - proc proc rw\n"
      "malformed line\n"
      "32 22 0:6 / /mnt/short rw -\n"
      "40 30 8:33 / /media/user/My\\040iPod rw - vfat /dev/sdc1 rw\n";
  struct Case {
    const char* point;
    bool found;
    const char* source;
  };
  const Case cases[] = {
      {"/", true, "/dev/sda1"},
      {"/media/user/My iPod", true, "/dev/sdc1"},  // stacked: the last one listed
      {"/media/user/My iPod/", true, "/dev/sdc1"},
      {"/proc", true, "proc"},
      {"/media/user", false, ""},
      {"/media/user/My", false, ""},
      {"/mnt/short", false, ""},
  };
  for (const Case& c : cases) {
    bool found = !c.found;
    EXPECT_EQ(fw::internal::MountSourceAt(mountinfo, c.point, found), c.source) << c.point;
    EXPECT_EQ(found, c.found) << c.point;
  }
}

TEST(UnmountTest, WhatIsNoRemovableVolumeFailsWithoutRunningAnything) {
  const std::string dir = fixtures::MakeTempFolder("kp-unmount");
  // A stand-in for the unmount service that notes every call: none may come,
  // so a place that is no disk is answered at once.
  const std::string bin = dir + "/bin", called = dir + "/called";
  fixtures::WriteFile(bin + "/udisksctl", "#!/bin/sh\necho \"$@\" >> '" + called + "'\nexit 1\n");
  std::filesystem::permissions(bin + "/udisksctl", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  struct Case {
    std::string place;
    int code;
    std::string why;
  };
  const Case cases[] = {
      {dir, fw::kNoSuchVolume, "There is no mounted disk at " + dir + "."},
      {dir + "/missing", fw::kNoSuchVolume, "There is no mounted disk at " + dir + "/missing."},
      {"", fw::kNoSuchVolume, "There is no mounted disk at that place."},
      {"relative/path", fw::kNoSuchVolume, "There is no mounted disk at relative/path."},
      // A mount point with no block device under it.
      {"/proc", fw::kUnmountIOError, "What is mounted at /proc (proc) is no disk that can be ejected."},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(fw::UnmountVolumeAt(c.place, &why), c.code) << c.place;
    EXPECT_EQ(why, c.why);
  }
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(called));
  fixtures::RemoveTree(dir);
}

// What the unmount service printed becomes one line of words.
TEST(UnmountTest, TheServicesRefusalInWords) {
  EXPECT_EQ(fw::internal::UnmountServiceAnswer(
                1, "Error unmounting /dev/sdb1: GDBus.Error:org.freedesktop.UDisks2.Error.DeviceBusy:\n"
                   "  Error unmounting /dev/sdb1: target is busy\n"),
            "The unmount service (udisksctl) answered: Error unmounting /dev/sdb1: "
            "GDBus.Error:org.freedesktop.UDisks2.Error.DeviceBusy: Error unmounting /dev/sdb1: target is busy");
  EXPECT_EQ(fw::internal::UnmountServiceAnswer(3, "\n  \n"), "The unmount service (udisksctl) refused with status 3.");
  const std::string longAnswer = fw::internal::UnmountServiceAnswer(1, std::string(1000, 'x'));
  EXPECT_LT(longAnswer.size(), 400u);
}

}  // namespace

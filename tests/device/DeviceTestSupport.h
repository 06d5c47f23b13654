#pragma once
// What the device suites share: a device menu that records what the search
// and the preparation do with it, a fixture with scratch volumes and windows
// that record the boxes and answer the questions, and child processes with
// names of their own to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceMenu.h"
#include "device/iPodSearch.h"
#include "framework/core/FolderItem.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/bridge/RecordingWindows.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/framework/FrameworkTestSupport.h"

extern char** environ;

namespace devtest {

class RecordingMenu : public DeviceMenu {
 public:
  std::vector<std::string> rows;
  int listIndex = -1;
  int loads = 0;
  int shuffleNotices = 0;
  // currentiPod and currentiPodPath at the moment each row was chosen.
  std::vector<std::pair<int32_t, std::string>> currentWhenChosen;

  void DeleteAllRows() override {
    rows.clear();
    listIndex = -1;
  }
  void AddRow(const std::string& text) override { rows.push_back(text); }
  int ListIndex() const override { return listIndex; }
  void SetListIndex(int row) override {
    listIndex = row;
    currentWhenChosen.emplace_back(Module1::currentiPod, Module1::currentiPodPath);
  }
  int ListCount() const override { return static_cast<int>(rows.size()); }
  std::string Text() const override {
    return listIndex >= 0 && listIndex < ListCount() ? rows[static_cast<size_t>(listIndex)] : std::string();
  }
  void BuildNewList() override { ++loads; }
  void ShowShuffleAttached() override { ++shuffleNotices; }
};

inline void ResetDeviceState() {
  Module1::ResetToStartValues();
  Module1::aAvailableiPodPaths.Redim(-1);
  Module1::currentiPodPath.clear();
  MobileDevice::state = MobileDeviceState();
}

// Each test starts with no volumes but the machine's own, its own private
// temporary folder, recording windows and a registered menu.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDeviceState();
    root_ = fixtures::MakeTempFolder("kp-device-test");
    std::filesystem::create_directory(root_ + "/run");
    runtime_.emplace("XDG_RUNTIME_DIR", root_ + "/run");
    systemVolumes_ = fw::VolumeCount();
    DeviceWindows::Register(&windows_);
    DeviceMenu::Register(&menu_);
  }
  void TearDown() override {
    DeviceMenu::Unregister(&menu_);
    DeviceWindows::Unregister(&windows_);
    volumes_.reset();
    remote_.reset();
    runtime_.reset();
    fixtures::RemoveTree(root_);
    ResetDeviceState();
  }

  // A folder below the scratch folder to present as a volume.
  std::string MakeVolume(const std::string& name, bool withiPodControl) {
    std::string path = root_ + "/" + name;
    std::filesystem::create_directories(withiPodControl ? path + "/iPod_Control/iTunes" : path);
    return path;
  }
  // Presents folders as the mounted volumes after the machine's own; the
  // first gets volume index systemVolumes_.
  void PresentVolumes(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& p : paths) joined += (joined.empty() ? "" : ":") + p;
    volumes_.reset();
    volumes_.emplace("KESTROVA_VOLUMES", joined);
  }
  void MarkRemote(const std::string& path) {
    remote_.reset();
    remote_.emplace("KESTROVA_REMOTE_VOLUMES", path);
  }

  RecordingMenu menu_;
  RecordingWindows windows_;
  std::string root_;
  int systemVolumes_ = 0;

 private:
  fwtest::ScopedSetting noVolumes_{"KESTROVA_VOLUMES", std::nullopt};
  fwtest::ScopedSetting noRemote_{"KESTROVA_REMOTE_VOLUMES", std::nullopt};
  std::optional<fwtest::ScopedSetting> volumes_, remote_, runtime_;
};

// A name no other process has: prefix and random letters, length letters in all.
inline std::string UniqueName(const std::string& prefix, size_t length) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = prefix;
  while (name.size() < length) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  return name;
}

// A copy of /bin/sleep under a name of our choice, running "sleep 30" as our
// child, so that stopping processes by name touches nothing else.
class NamedSleeper {
 public:
  NamedSleeper(const std::string& folder, const std::string& name, bool blockQuit = false) {
    const std::string path = folder + "/" + name;
    std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
    ::chmod(path.c_str(), 0700);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (blockQuit) {
      // A blocked SIGQUIT stays pending where the test can see it, and the
      // child neither ends nor dumps core.
      sigset_t mask;
      sigemptyset(&mask);
      sigaddset(&mask, SIGQUIT);
      posix_spawnattr_setsigmask(&attr, &mask);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    }
    std::string arg0 = path, arg1 = "30";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, &attr, argv, environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
  }
  ~NamedSleeper() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  NamedSleeper(const NamedSleeper&) = delete;
  NamedSleeper& operator=(const NamedSleeper&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
  }
  // Waits for the end; the signal that ended it, 0 when none did.
  int EndingSignal() {
    if (pid_ <= 0 || reaped_) return 0;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  // A SIGQUIT waits for the (blocked) child.
  bool QuitPending() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    unsigned long long pending = 0;
    while (std::getline(in, line)) {
      if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
        pending |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    }
    return (pending & (1ull << (SIGQUIT - 1))) != 0;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace devtest

// The real program, ended by logout (SIGTERM) or Ctrl-C (SIGINT), still runs
// its close step: the preferences are saved and it exits with 0, whatever
// loop it is in when the signal comes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/')) + "/../bin/kestrova-photo";
}

void Pause() {
  const struct timespec tick = {0, 2 * 1000 * 1000};
  ::nanosleep(&tick, nullptr);
}

// Whether sig is in pid's mask of the given kind ("SigCgt": a handler is installed).
bool InMask(pid_t pid, int sig, const std::string& kind) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(kind + ":", 0) != 0) continue;
    unsigned long long mask = std::strtoull(line.c_str() + kind.size() + 1, nullptr, 16);
    return (mask >> (sig - 1)) & 1;
  }
  return false;
}
bool Catches(pid_t pid, int sig) { return InMask(pid, sig, "SigCgt"); }

class SignalShutdownTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kp-signal-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::mkdir((dir_ + "/config").c_str(), 0700);
    ::mkdir((dir_ + "/runtime").c_str(), 0700);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Log() const {
    std::ifstream f(dir_ + "/log");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Starts the program with private folders; -1 when it could not be started.
  pid_t Spawn() {
    const std::string program = ProgramPath();
    if (::access(program.c_str(), X_OK) != 0) {
      ADD_FAILURE() << program << " is not built";
      return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      for (const char* name :
           {"QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "HOME=", "KESTROVA_VOLUMES="})
        if (kv.rfind(name, 0) == 0) kv.clear();
      if (!kv.empty()) env.push_back(kv);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + dir_ + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/runtime");
    env.push_back("HOME=" + dir_);
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};

    // The child starts with the signals at their defaults, whatever this
    // process was started with.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = dir_ + "/log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      ADD_FAILURE() << std::strerror(rc);
      return -1;
    }
    return pid;
  }

  // Signals pid once it has its handlers, and waits for its end with a time
  // limit, so that a program that never ends fails the test rather than
  // stalling the run. True when it exited by itself with status 0.
  bool SignalAndExitsWithZero(pid_t pid, int sig) {
    auto kill9 = [&] {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    };
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 5000 && !Catches(pid, sig); ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      Pause();
    }
    if (ended) {
      ADD_FAILURE() << "ended before the signal:\n" << Log();
      return false;
    }
    if (!Catches(pid, sig)) {
      kill9();
      ADD_FAILURE() << "never installed a handler for signal " << sig << ":\n" << Log();
      return false;
    }
    if (::kill(pid, sig) != 0) return false;
    for (int i = 0; i < 5000 && !ended; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid)
        ended = true;
      else
        Pause();
    }
    if (!ended) {
      kill9();
      ADD_FAILURE() << "still running 10 s after signal " << sig << ":\n" << Log();
      return false;
    }
    if (!WIFEXITED(status)) {
      ADD_FAILURE() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ":\n" << Log();
      return false;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    return WEXITSTATUS(status) == 0;
  }


  std::string dir_;
};

TEST_P(SignalShutdownTest, SavesThePreferencesAndExitsWithZero) {
  const pid_t pid = Spawn();
  ASSERT_GT(pid, 0);
  // A write to a peer that has gone (a device connection, a tool) fails with
  // EPIPE instead of ending the program; it was started with the default.
  for (int i = 0; i < 5000 && !Catches(pid, GetParam()); ++i) Pause();
  EXPECT_TRUE(InMask(pid, SIGPIPE, "SigIgn"));
  ASSERT_TRUE(SignalAndExitsWithZero(pid, GetParam()));
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/config/Kestrova Photo Prefs").c_str(), &st), 0) << Log();
  EXPECT_GT(st.st_size, 0);
}

// The box about an unreadable preferences file (a folder in its place) is
// up before the event loop runs: the signal ends it and the program all the
// same, and the file it could not read is left as it was.
TEST_P(SignalShutdownTest, EndsFromTheBoxShownAtStart) {
  ASSERT_EQ(::mkdir((dir_ + "/config/Kestrova Photo Prefs").c_str(), 0700), 0);
  const pid_t pid = Spawn();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(SignalAndExitsWithZero(pid, GetParam()));
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/config/Kestrova Photo Prefs").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(LogoutAndCtrlC, SignalShutdownTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace

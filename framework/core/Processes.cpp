#include "framework/core/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fw {

namespace {

// The kernel keeps 15 characters of a process's name in comm.
constexpr size_t kCommLength = 15;

// A file of /proc, read with plain calls: a process that ends while it is
// read makes read() fail (ESRCH), which a stream would throw on. Such a file
// reads as empty.
std::string ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > 1 << 20) break;  // no /proc file we read is near this
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) out.clear();
    break;
  }
  ::close(fd);
  return out;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParsePid(const char* name, pid_t& pid) {
  if (!name || !*name) return false;
  long v = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) return false;
  }
  pid = static_cast<pid_t>(v);
  return pid > 0;
}

struct ProcessStatus {
  bool read = false;
  bool ended = false;  // zombie or dead
  long realUid = -1;
  long parent = -1;
};

ProcessStatus ReadStatus(const std::string& dir) {
  ProcessStatus s;
  std::istringstream lines(ReadSmallFile(dir + "/status"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("State:", 0) == 0) {
      std::istringstream f(line.substr(6));
      std::string state;
      f >> state;
      s.ended = state == "Z" || state == "X";
    } else if (line.rfind("Uid:", 0) == 0) {
      std::istringstream f(line.substr(4));
      if (f >> s.realUid) s.read = true;
    } else if (line.rfind("PPid:", 0) == 0) {
      std::istringstream f(line.substr(5));
      f >> s.parent;
    }
  }
  return s;
}

// The process's comm, without its line end.
std::string Comm(const std::string& dir) {
  std::string comm = ReadSmallFile(dir + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

bool NameMatches(const std::string& dir, const std::string& comm, const std::string& exactName) {
  if (comm.size() < kCommLength) return comm == exactName;
  // comm may be cut: only its full name decides, so a longer name that
  // shares the first 15 characters is not taken for this one.
  if (exactName.compare(0, comm.size(), comm) != 0) return false;
  char target[PATH_MAX];
  ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string exe(target, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
      exe.resize(exe.size() - deleted.size());
    if (BaseName(exe) == exactName) return true;
  }
  std::string cmdline = ReadSmallFile(dir + "/cmdline");
  std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  return !argv0.empty() && BaseName(argv0) == exactName;
}

// A descriptor that names this very process, so a pid reused between the
// check and the signal is never hit; -1 where the kernel has none.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool SendSignal(pid_t pid, int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#else
  (void)pidfd;
#endif
  return ::kill(pid, signal) == 0;
}

}  // namespace

// The process was left behind by the one that started it: it now belongs to
// init or to the session's reaper (a systemd of its own).
static bool Orphaned(const ProcessStatus& status) {
  if (status.parent == 1) return true;
  if (status.parent <= 0) return false;
  std::string comm = ReadSmallFile("/proc/" + std::to_string(status.parent) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm == "systemd" || comm == "init";
}

namespace {

std::vector<std::string> UsableNames(std::vector<std::string> exactNames) {
  std::erase_if(exactNames, [](const std::string& n) { return n.empty() || n.find('/') != std::string::npos; });
  return exactNames;
}

// A process of one of the names, as the look through /proc found it.
struct Named {
  pid_t pid;
  size_t name;  // its index in the names
};

// The processes other than this one that have one of the names now.
std::vector<Named> FindNamed(const std::vector<std::string>& exactNames) {
  std::vector<Named> found;
  if (exactNames.empty()) return found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    pid_t pid = 0;
    if (!ParsePid(entry->d_name, pid) || pid == self) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    // The name first: of the hundreds of processes a system runs, nearly
    // none has it, and reading one small file tells.
    const std::string comm = Comm(dir);
    for (size_t k = exactNames.size(); k-- > 0;)
      if (NameMatches(dir, comm, exactNames[k])) {
        found.push_back({pid, k});
        break;
      }
  }
  ::closedir(proc);
  return found;
}

// A look for names started ahead on a thread of its own. Never destroyed:
// the thread may still run as the statics go.
class AheadFind {
 public:
  static AheadFind& Get() {
    static AheadFind* ahead = new AheadFind;
    return *ahead;
  }

  void Start(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(mu_);
    // One no stop took is given up: what it found may be old by now.
    if (thread_.joinable()) thread_.join();
    names_ = std::move(names);
    thread_ = std::thread([this] { found_ = FindNamed(names_); });
  }

  // What the look found, when it was for exactly these names; false when
  // none was started for them (or its finds were taken already).
  bool Take(const std::vector<std::string>& names, std::vector<Named>& found) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!thread_.joinable()) return false;
    thread_.join();
    if (names != names_) return false;
    found = std::move(found_);
    return true;
  }

 private:
  std::mutex mu_;
  std::thread thread_;
  std::vector<std::string> names_;
  std::vector<Named> found_;  // written by the thread, read after joining it
};

int Kill(std::vector<std::string> exactNames, int signal, bool orphansOnly) {
  exactNames = UsableNames(std::move(exactNames));
  if (exactNames.empty()) return 0;
  std::vector<Named> found;
  if (!AheadFind::Get().Take(exactNames, found)) found = FindNamed(exactNames);
  const long me = static_cast<long>(::getuid());
  int count = 0;
  for (const Named& n : found) {
    const std::string dir = "/proc/" + std::to_string(n.pid);
    const std::string& exactName = exactNames[n.name];
    errno = 0;
    const int pidfd = OpenPidFd(n.pid);
    if (pidfd < 0 && errno == ESRCH) continue;  // gone already
    // Checked again through the descriptor's process: a pid reused since the
    // name was read names another process, whose name or owner then differs.
    ProcessStatus status = ReadStatus(dir);
    if (status.read && !status.ended && status.realUid == me && (!orphansOnly || Orphaned(status)) &&
        NameMatches(dir, Comm(dir), exactName) && SendSignal(n.pid, pidfd, signal))
      ++count;
    if (pidfd >= 0) ::close(pidfd);
  }
  return count;
}

}  // namespace

int KillProcesses(const std::string& exactName, int signal) { return Kill({exactName}, signal, false); }

int KillOrphanedProcesses(const std::string& exactName, int signal) { return Kill({exactName}, signal, true); }

int KillOrphanedProcesses(const std::vector<std::string>& exactNames, int signal) {
  return Kill(exactNames, signal, true);
}

void FindProcessesAhead(const std::vector<std::string>& exactNames) {
  std::vector<std::string> names = UsableNames(exactNames);
  if (!names.empty()) AheadFind::Get().Start(std::move(names));
}

}  // namespace fw

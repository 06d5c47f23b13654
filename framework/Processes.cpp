#include "framework/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <sstream>
#include <string>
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

static int Kill(std::vector<std::string> exactNames, int signal, bool orphansOnly) {
  std::erase_if(exactNames, [](const std::string& n) { return n.empty() || n.find('/') != std::string::npos; });
  if (exactNames.empty()) return 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  const pid_t self = ::getpid();
  const long me = static_cast<long>(::getuid());
  int count = 0;
  while (const dirent* entry = ::readdir(proc)) {
    pid_t pid = 0;
    if (!ParsePid(entry->d_name, pid) || pid == self) continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    // The name first: of the hundreds of processes a system runs, nearly
    // none has it, and reading one small file tells.
    const std::string comm = Comm(dir);
    const std::string* named = nullptr;
    for (const std::string& name : exactNames)
      if (NameMatches(dir, comm, name)) named = &name;
    if (!named) continue;
    const std::string& exactName = *named;
    errno = 0;
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0 && errno == ESRCH) continue;  // gone already
    // Checked again through the descriptor's process: a pid reused since the
    // name was read names another process, whose name or owner then differs.
    ProcessStatus status = ReadStatus(dir);
    if (status.read && !status.ended && status.realUid == me && (!orphansOnly || Orphaned(status)) &&
        NameMatches(dir, Comm(dir), exactName) && SendSignal(pid, pidfd, signal))
      ++count;
    if (pidfd >= 0) ::close(pidfd);
  }
  ::closedir(proc);
  return count;
}

int KillProcesses(const std::string& exactName, int signal) { return Kill({exactName}, signal, false); }

int KillOrphanedProcesses(const std::string& exactName, int signal) { return Kill({exactName}, signal, true); }

int KillOrphanedProcesses(const std::vector<std::string>& exactNames, int signal) {
  return Kill(exactNames, signal, true);
}

}  // namespace fw

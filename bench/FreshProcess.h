#pragma once
// Runs in a new process of this same benchmark program, for what a user
// meets first: a load or a start in a process whose heap, pages and caches
// are all new. The child is started as `<program> --fresh <args...>`, does
// its one thing and writes one line on its standard output: the
// milliseconds it measured itself. The parent also times the child from
// just before it is started to that line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace fresh {

// In the child: true when the program was started as a fresh run; args then
// holds what follows "--fresh".
inline bool IsChild(int argc, char** argv, std::vector<std::string>& args) {
  if (argc < 2 || std::strcmp(argv[1], "--fresh") != 0) return false;
  args.assign(argv + 2, argv + argc);
  return true;
}

// In the child: the line the parent waits for.
inline void Report(double ms) {
  std::printf("%.6f\n", ms);
  std::fflush(stdout);
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  bool ok = false;
  double reportedMs = 0;  // what the child measured
  double wallMs = 0;      // from just before the start to the child's line
};

// Starts this program with --fresh args, waits for its line and its end.
// The child's standard error is this program's; its output is only the line.
inline Result Run(const std::vector<std::string>& args) {
  Result r;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return r;
  std::vector<std::string> all{"/proc/self/exe", "--fresh"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return r;
  }
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  r.wallMs = MillisecondsSince(start);
  // Anything after the line is drained, so the child never blocks on a full pipe.
  char drain[256];
  while (::read(out[0], drain, sizeof drain) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  char* end = nullptr;
  r.reportedMs = std::strtod(line.c_str(), &end);
  r.ok = !line.empty() && end && *end == '\0' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

}  // namespace fresh

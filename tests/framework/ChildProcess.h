#pragma once
// Runs a step that could hang (opening a FIFO, reading a device) in a child
// process, so a regression fails the test instead of stalling the run.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>

namespace fwtest {

constexpr int kChildTimedOut = -1;
constexpr int kChildDied = -2;

// fn's result (0..255) as the child's exit status; kChildTimedOut when it did
// not end within limitMs (it is killed), kChildDied when it ended otherwise.
inline int RunInChild(const std::function<int()>& fn, int limitMs = 5000) {
  pid_t pid = ::fork();
  if (pid < 0) return kChildDied;
  if (pid == 0) {
    ::alarm(static_cast<unsigned>(limitMs / 1000 + 2));  // in case the parent is gone
    ::_exit(fn() & 0xFF);
  }
  const struct timespec tick = {0, 1000 * 1000};
  for (int waited = 0; waited < limitMs; ++waited) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : kChildDied;
    ::nanosleep(&tick, nullptr);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return kChildTimedOut;
}

}  // namespace fwtest

/*
 * Turns a stop signal into a flag and a readable pipe end, and ties the process to its parent.
 * Start() has to make the pipe before StopFd() is of use; until then it returns -1. The first
 * signal fixes what StopSignal() reports.
 */
#include "tools/ToolLifetime.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t stopSignal = 0;
int stopPipe[2] = {-1, -1};

constexpr unsigned kGraceSeconds = 3;

void OnStop(int signo) {
  const int saved = errno;
  // Only the first signal counts: a later one must not push the alarm back.
  if (stopSignal == 0) {
    stopSignal = signo;
    ::alarm(kGraceSeconds);
  }
  // Nothing drains the pipe, so it stays readable; being non-blocking, a full pipe cannot hang the
  // handler.
  if (stopPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool ToolLifetime::Start() {
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return false;
  // The parent may have died before the prctl took effect.
  if (::getppid() != parent || ::getppid() == 1) return false;

  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  ::sigaction(SIGHUP, &stop, nullptr);
  struct sigaction alarmDefault {};
  alarmDefault.sa_handler = SIG_DFL;
  sigemptyset(&alarmDefault.sa_mask);
  ::sigaction(SIGALRM, &alarmDefault, nullptr);
  return true;
}

int ToolLifetime::StopFd() { return stopPipe[0]; }

bool ToolLifetime::Stopping() { return stopSignal != 0; }

int ToolLifetime::StopSignal() { return stopSignal; }

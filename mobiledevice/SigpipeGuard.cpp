/*
 * Blocks SIGPIPE in the thread's mask, then consumes one raised meanwhile before restoring that
 * mask. The constructor records in blocked_ and pending_ how much the destructor has to undo.
 */
#include "mobiledevice/SigpipeGuard.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

namespace {

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool Pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
  const sigset_t pipe = PipeOnly();
  if (pthread_sigmask(SIG_BLOCK, &pipe, &before_) != 0) return;
  blocked_ = sigismember(&before_, SIGPIPE) == 0;
  pending_ = blocked_ && Pending();
}

SigpipeGuard::~SigpipeGuard() {
  if (!blocked_) return;
  const int saved = errno;  // the caller may still read the failed call's
  if (!pending_ && Pending()) {
    const sigset_t pipe = PipeOnly();
    // A zero timeout only polls, so this cannot hang if the signal has gone; EINTR alone repeats
    // it.
    const struct timespec now = {0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  errno = saved;
}

#pragma once
// Keeps SIGPIPE from ending the host program while this thread talks to a
// device. libimobiledevice writes its TLS records with plain write(), so
// closing a session whose connection usbmuxd has already closed (the device
// unplugged, or lockdownd's idle time-out) raises SIGPIPE, whose default
// ends the process. For its lifetime the guard blocks SIGPIPE on this thread
// and, when it ends, takes back a SIGPIPE that became pending meanwhile; the
// write itself then fails with EPIPE. The host's disposition of the signal is
// left as it is. Nested guards leave the work to the outermost one.
#include <signal.h>

class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t before_;       // the thread's mask on entry
  bool blocked_ = false;  // SIGPIPE was unblocked on entry and blocked here
  bool pending_ = false;  // one was pending on entry already: not ours to take
};

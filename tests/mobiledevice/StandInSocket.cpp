/*
 * Moves whole buffers over stream sockets by looping on whatever part each call managed, and masks
 * SIGPIPE for threads that write by other means.
 */
#include "tests/mobiledevice/StandInSocket.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

namespace StandInSocket {

bool ReadAll(int fd, void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed; bytes already copied into data stay there, but the caller learns
    // only false.
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void BlockSigpipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace StandInSocket

#pragma once
// Whole reads and writes on the stand-in's sockets; false once the peer has
// gone (never SIGPIPE). And the stand-in's threads' SIGPIPE, blocked.
#include <cstddef>

namespace StandInSocket {

bool ReadAll(int fd, void* data, size_t size);
bool WriteAll(int fd, const void* data, size_t size);
// Blocks SIGPIPE on the calling thread: a signal in a test is then the
// backend's, never the stand-in's (its TLS writes use plain write()).
void BlockSigpipe();

}  // namespace StandInSocket

#pragma once
// Opening files without being stalled or fooled by what sits under a name: a
// FIFO with no writer blocks open(2) for ever, and a device reads endlessly.
#include <sys/types.h>

#include <string>

namespace fw::internal {

// open(2) of path with flags (and mode, for O_CREAT), refusing anything that
// is not a regular file once opened (links followed unless flags hold
// O_NOFOLLOW). The descriptor is opened O_NONBLOCK | O_NOCTTY | O_CLOEXEC so
// the open itself cannot block, checked with fstat, then put back into
// blocking mode. Returns -1 with errno set on failure: EISDIR for a folder,
// EINVAL for anything else that is not a regular file.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0);

}  // namespace fw::internal

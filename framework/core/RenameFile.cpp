/*
 * Wraps a rename in two optional flushes: the source file's contents before it, then the folder
 * holding the new name, whose entry the rename has just changed.
 */
#include "framework/core/RenameFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/core/FolderItem.h"

namespace fw {

namespace {
void SyncPath(const std::string& path, int flags) {
  // Non-blocking: whatever stands under the name, opening it cannot stall.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

bool RenameFile(const FolderItem& from, const FolderItem& to, bool sync) {
  if (sync) SyncPath(from.NativePath(), O_RDONLY);
  // Leaving here skips the folder flush, so no further system call overwrites errno.
  if (std::rename(from.NativePath().c_str(), to.NativePath().c_str()) != 0) return false;
  auto parent = to.Parent();
  if (sync && parent) SyncPath(parent->NativePath(), O_RDONLY | O_DIRECTORY);
  return true;
}

}  // namespace fw

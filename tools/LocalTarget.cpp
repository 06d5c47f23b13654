/*
 * Fills a temporary file and renames it over the target. Open checks the path and keeps its folder
 * as a descriptor; the later steps name files relative to that descriptor, so renaming the folder
 * meanwhile does not redirect them. Begin, Write and Commit are called in that order, and Abandon
 * takes back what Begin made.
 */
#include "tools/LocalTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/PrivateFolder.h"

std::unique_ptr<LocalTarget> LocalTarget::Open(const std::string& privateRoot, std::string_view path) {
  if (privateRoot.empty() || path.empty() || path[0] != '/' || path.size() >= PATH_MAX ||
      path.find('\0') != std::string_view::npos)
    return nullptr;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    // Whole components are compared: "/a/../b" is refused at its second one, while a name such as
    // "..a" passes.
    if (component == "." || component == "..") return nullptr;
    start = end + 1;
  }
  const size_t slash = path.rfind('/');
  std::string name(path.substr(slash + 1));
  if (name.empty() || name.size() > NAME_MAX) return nullptr;
  const std::string parent = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
  // Only the parent is resolved, since the file itself may not exist yet.
  std::unique_ptr<char, decltype(&::free)> real(::realpath(parent.c_str(), nullptr), &::free);
  if (!real || !PrivateFolder::Inside(privateRoot, real.get())) return nullptr;
  const int folder = ::open(real.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return nullptr;
  struct stat st;
  // A missing file is fine, but another lookup error refuses the path. A link is looked at itself,
  // not followed, so it is refused as not regular.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) {
    ::close(folder);
    return nullptr;
  }
  return std::unique_ptr<LocalTarget>(new LocalTarget(folder, std::move(name)));
}

LocalTarget::~LocalTarget() {
  Abandon();
  ::close(folder_);
}

bool LocalTarget::Begin() {
  Abandon();
  // A short name of our own: the target's name may already be as long as a
  // name can be.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = ".kp-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
    // O_EXCL fails on a name already there, links included, so a leftover file is never written
    // into; the next counter value is tried instead.
    fd_ = ::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      temp_ = std::move(temp);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool LocalTarget::Write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    // An interrupted write took no bytes and is repeated, while a partial one moves on by what it
    // took.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool LocalTarget::Commit() {
  if (fd_ < 0) return false;
  // Closing can report a write error that came late, so it is checked before the old file is
  // replaced.
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) {
    Abandon();
    return false;
  }
  // The rename used up this name; clearing it leaves the destructor nothing to unlink.
  temp_.clear();
  return true;
}

void LocalTarget::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
}

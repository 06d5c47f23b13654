/*
 * Locates the private folder, checks it and tests whether a path lies in it. Inside compares text
 * only, so it needs resolved paths on both sides, which is the form Checked returns.
 */
#include "tools/PrivateFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string PrivateFolder::Path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/kestrova-photo";
  return "/tmp/kestrova-photo-" + std::to_string(::geteuid());
}

std::string PrivateFolder::Checked() {
  const std::string path = Path();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::string();
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : std::string();
}

bool PrivateFolder::Inside(const std::string& root, const std::string& real) {
  if (root.empty() || real.empty()) return false;
  if (root == "/") return real[0] == '/';
  // The slash test keeps a sibling out: root "/a/kp" must not take in "/a/kp2".
  return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

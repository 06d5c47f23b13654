#include "mobiledevice/FolderPath.h"

#include <limits.h>
#include <stdlib.h>

#include <memory>

bool FolderPath::Inside(const std::string& root, const std::string& real) {
  if (root == "/") return !real.empty() && real[0] == '/';
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

bool FolderPath::Resolve(const std::string& root, std::string_view devicePath, Resolved& out) {
  if (devicePath.find('\0') != std::string_view::npos || devicePath.size() >= PATH_MAX) return false;
  std::string joined = root;
  size_t start = 0;
  while (start <= devicePath.size()) {
    size_t end = devicePath.find('/', start);
    if (end == std::string_view::npos) end = devicePath.size();
    const std::string_view component = devicePath.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == "..") return false;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += component;
  }
  if (joined.size() >= PATH_MAX) return false;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(joined.c_str(), nullptr), &::free);
  if (!real || !Inside(root, real.get())) return false;
  out.joined = std::move(joined);
  out.real = real.get();
  return true;
}

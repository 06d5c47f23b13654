#pragma once
// Device paths of the folder backend, confined to its folder. A device path
// ("/Photos/Photo Database", or without the leading "/") names a file below
// the folder; empty components are skipped, and a path with a "." or ".."
// component, a NUL, or that (links resolved) leads outside the folder, or
// to nothing, is refused.
#include <string>
#include <string_view>

class FolderPath {
 public:
  struct Resolved {
    std::string joined;  // the folder and the components, links kept (for lstat)
    std::string real;    // the same with every link resolved (for open)
  };
  // root must be a real path (realpath of the folder). False when refused.
  static bool Resolve(const std::string& root, std::string_view devicePath, Resolved& out);
  // True when real (a resolved path) is root or lies below it.
  static bool Inside(const std::string& root, const std::string& real);
};

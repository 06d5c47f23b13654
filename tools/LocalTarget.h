#pragma once
// A local file a copy fills. Only a path inside the private folder is
// taken: absolute, without "." or ".." components, its folder (links
// resolved) inside the private folder, and naming a regular file or nothing.
// The bytes go to a temporary file beside it, which replaces it only when
// the copy is complete; a copy given up leaves the file as it was.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class LocalTarget {
 public:
  // Null when path is refused; privateRoot is the private folder's real path.
  static std::unique_ptr<LocalTarget> Open(const std::string& privateRoot, std::string_view path);
  // Removes the temporary file of a copy not committed.
  ~LocalTarget();
  LocalTarget(const LocalTarget&) = delete;
  LocalTarget& operator=(const LocalTarget&) = delete;

  // Makes the temporary file (mode 0600). False when it cannot be made.
  bool Begin();
  bool Write(const char* data, size_t size);
  // Puts the complete temporary file in place of the target.
  bool Commit();
  void Abandon();

 private:
  LocalTarget(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}

  int folder_;        // the target's folder, held open
  std::string name_;  // the target's name in it
  std::string temp_;  // the temporary file's name, while it exists
  int fd_ = -1;
};

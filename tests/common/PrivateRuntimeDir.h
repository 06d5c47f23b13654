#pragma once
// A private runtime folder per test process, made by each test main: the
// program's working files live there, and test processes running side by
// side must not share them.
#include <stdlib.h>

#include <filesystem>
#include <system_error>

class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    owned_ = ::mkdtemp(path_) != nullptr;
    if (owned_) ::setenv("XDG_RUNTIME_DIR", path_, 1);
  }
  ~PrivateRuntimeDir() {
    if (!owned_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

 private:
  char path_[32] = "/tmp/kp-test-run-XXXXXX";
  bool owned_ = false;
};

// Test main of the suites that run without any GUI platform: no application
// object, no windows, no dialogs. A reader that reached for one would fail.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A private runtime folder per test process: the program's working files
  // live there, and test processes running side by side must not share them.
  char runtimeDir[] = "/tmp/kp-test-run-XXXXXX";
  const bool ownRuntimeDir = ::mkdtemp(runtimeDir) != nullptr;
  if (ownRuntimeDir) ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
  const int result = RUN_ALL_TESTS();
  if (ownRuntimeDir) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir, ignored);
  }
  return result;
}

// Test main: one runtime per process, offscreen, dialogs scripted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/widgets/DialogScript.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A private runtime folder per test process: the program's working files
  // live there, and test processes running side by side must not share them.
  char runtimeDir[] = "/tmp/kp-test-run-XXXXXX";
  const bool ownRuntimeDir = ::mkdtemp(runtimeDir) != nullptr;
  if (ownRuntimeDir) ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
  // Windows open without reaching out to the maker's site; the update
  // check's own tests switch it on.
  ::setenv("KESTROVA_UPDATE_CHECK", "off", 0);
  fw::GuiRuntime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  const int result = RUN_ALL_TESTS();
  if (ownRuntimeDir) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir, ignored);
  }
  return result;
}

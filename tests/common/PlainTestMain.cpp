// Test main of the suites that run without any GUI platform: no application
// object, no windows, no dialogs. A reader that reached for one would fail.
#include <gtest/gtest.h>

#include "tests/common/PrivateRuntimeDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  PrivateRuntimeDir runtimeDir;
  return RUN_ALL_TESTS();
}

// Test main of the suites without windows whose code runs on the event loop
// (cooperative threads, timers, processes): Qt Core's runtime alone, with no
// GUI platform, no windows and no dialogs. Code that reached for a window
// would not link.
#include <gtest/gtest.h>

#include "framework/core/Application.h"
#include "tests/common/PrivateRuntimeDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  PrivateRuntimeDir runtimeDir;
  fw::Runtime runtime(argc, argv);
  return RUN_ALL_TESTS();
}

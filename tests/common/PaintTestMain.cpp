// Test main of the suites without windows that draw text into pictures: Qt
// Gui's runtime (fonts, offscreen), with no widgets, no windows and no
// dialogs. Code that reached for a window would not link.
#include <gtest/gtest.h>

#include "framework/paint/PaintRuntime.h"
#include "tests/common/PrivateRuntimeDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  PrivateRuntimeDir runtimeDir;
  fw::PaintRuntime runtime(argc, argv);
  return RUN_ALL_TESTS();
}

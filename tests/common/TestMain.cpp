// Test main: one runtime per process, offscreen, dialogs scripted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/GuiRuntime.h"
#include "tests/common/PrivateRuntimeDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  PrivateRuntimeDir runtimeDir;
  // Windows open without reaching out to the maker's site; the update
  // check's own tests switch it on.
  ::setenv("KESTROVA_UPDATE_CHECK", "off", 0);
  fw::GuiRuntime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  return RUN_ALL_TESTS();
}

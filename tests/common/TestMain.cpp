// Test main: one runtime per process, offscreen, dialogs scripted.
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/DialogScript.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  fw::Runtime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  return RUN_ALL_TESTS();
}

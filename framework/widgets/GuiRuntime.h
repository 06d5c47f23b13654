#pragma once
// The runtime of a program with windows: as fw::Runtime, with the widgets
// platform beneath it (screens, pointer shapes, the menu bar, message boxes).
#include "framework/core/Application.h"

namespace fw {

class GuiRuntime : public Runtime {
 public:
  GuiRuntime(int& argc, char** argv);
};

}  // namespace fw

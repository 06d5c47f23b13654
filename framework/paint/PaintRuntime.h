#pragma once
// The runtime of a program that draws pictures and text but opens no window:
// as fw::Runtime, with Qt Gui's platform beneath it (fonts, screens, pointer
// shapes). Text is drawn only on a runtime of this kind or a windowed one.
#include "framework/core/Application.h"

namespace fw {

class PaintRuntime : public Runtime {
 public:
  PaintRuntime(int& argc, char** argv);
};

}  // namespace fw

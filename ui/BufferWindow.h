#pragma once
// The device log ("AFC Buffer"): one text area that the MobileDevice bridge
// and the device tools append their traffic to, when the log is switched on.
// The first append opens the window; closing it throws the log away, and the
// next append opens a fresh one.
#include <utility>

#include "framework/widgets/TextArea.h"
#include "framework/widgets/Window.h"

class BufferWindow : public fw::Window {
 public:
  BufferWindow();

  // The implicit instance, made and shown on first use.
  static BufferWindow& Instance();
  static bool Exists();

  // Where the log opens, left and top: beside the main window (whose frame
  // is given), so that neither hides the other; at the screen's right edge
  // when there is no room beside it.
  static std::pair<int, int> PlaceBeside(int mainLeft, int mainTop, int mainWidth, int screenWidth);

  // The log itself: lines end where the writers put a carriage return.
  fw::TextArea BufferField;
};

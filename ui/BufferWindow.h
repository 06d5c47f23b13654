#pragma once
// The device log ("AFC Buffer"): one text area that the MobileDevice bridge
// and the device tools append their traffic to, when the log is switched on.
// The first append opens the window; closing it throws the log away, and the
// next append opens a fresh one.
#include "framework/TextArea.h"
#include "framework/Window.h"

class BufferWindow : public fw::Window {
 public:
  BufferWindow();

  // The implicit instance, made and shown on first use.
  static BufferWindow& Instance();
  static bool Exists();

  // The log itself: lines end where the writers put a carriage return.
  fw::TextArea BufferField;
};

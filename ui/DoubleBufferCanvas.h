#pragma once
// The main window's drawing surface: a canvas that handles the framework's
// Open and Paint itself and raises events of its own with those names to its
// window, repaints without erasing, and on systems older than 10.0 paints
// through a back buffer (never on the systems this program runs on, where
// the window draws into the control's own graphics).
#include <functional>

#include "framework/widgets/Canvas.h"
#include "framework/paint/Graphics.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"

class DoubleBufferCanvas : public fw::Canvas {
 public:
  DoubleBufferCanvas(fw::Window& parent, int left, int top, int width, int height);
  ~DoubleBufferCanvas() override;

  // Raised to the window: after the open step, and for every paint with the
  // graphics to draw on (the control's, or the back buffer's).
  std::function<void()> Open;
  std::function<void(fw::Graphics& g)> Paint;

  void Event_Open() override;
  void Event_Paint(fw::Graphics& g);
  // Repaints the whole control at once, never erasing first.
  void Refresh();

  bool DoubleBuffered() const { return mDoubleBuffer; }
  // The back buffer, nil until the first buffered paint.
  const fw::Ref<fw::Picture>& BackBuffer() const { return mBackBuffer; }

 private:
  // A buffer at least the control's size: replaced when the control outgrows it, never made smaller.
  void CheckBackBuffer();

  fw::Ref<fw::Picture> mBackBuffer;
  bool mDoubleBuffer = false;
};

#pragma once
// A control the program paints itself.
#include <functional>

#include "framework/Control.h"
#include "framework/Object.h"

namespace fw {

class Graphics;
class Picture;

class Canvas : public Control {
 public:
  Canvas(Window& parent, int left, int top, int width, int height);
  ~Canvas() override;

  // Paint gets the control's graphics; Refresh repaints.
  std::function<void(Graphics&)> Paint;
  // Coordinates are the control's own. A MouseDown that returns true claims
  // the press: every MouseDrag while the button is held and one MouseUp at
  // the release follow, even outside the control; false gets neither.
  // MouseMove comes only while no button is held.
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;
  std::function<void(int x, int y)> MouseMove;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;
  // Whole lines, positive down and right; returns whether it was handled
  // (false passes the wheel on to the control or window it sits in).
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;

  Ref<Picture> Backdrop;
  // When true the control is filled with the window's background before Paint.
  bool EraseBackground = true;

  // Repaints at once without erasing: Paint draws over what is on screen.
  // Nothing happens while the control is hidden; inside a paint the repaint
  // comes later.
  void Refresh() { Refresh(false); }
  // Repaints at once; eraseBackground false keeps what is on screen under Paint.
  void Refresh(bool eraseBackground);

  // Paints into a new picture of the control's size, as the screen would show it.
  Ref<Picture> Grab();
};

}  // namespace fw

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
  // MouseDown returns true to receive MouseDrag and MouseUp.
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;
  std::function<void(int x, int y)> MouseMove;
  std::function<void()> MouseExit;
  std::function<void(int x, int y, int deltaX, int deltaY)> MouseWheel;

  Ref<Picture> Backdrop;
  // When true the control is filled with the window's background before Paint.
  bool EraseBackground = true;

  using Control::Refresh;
  // Repaints at once; eraseBackground false keeps what is on screen under Paint.
  void Refresh(bool eraseBackground);

  // Paints into a new picture of the control's size, as the screen would show it.
  Ref<Picture> Grab();
};

}  // namespace fw

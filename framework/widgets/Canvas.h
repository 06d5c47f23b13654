#pragma once
// A control the program paints itself.
#include <functional>

#include "framework/widgets/Control.h"
#include "framework/core/Object.h"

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
  // The window is composited: what Paint leaves alone shows what lies under
  // the control (the window's background and painting, a parent control) at
  // every paint, never an earlier paint of its own. Erasing first, or not,
  // therefore shows the same; not erasing only spares the flicker.
  bool EraseBackground = true;

  // A canvas whose Paint covers every pixel of it may be opaque: nothing is
  // drawn under it, and where it erases it is filled with the window's colour.
  bool Opaque() const { return opaque_; }
  void SetOpaque(bool opaque);

  // Repaints at once without erasing. Nothing happens while the control is
  // hidden; inside a paint the repaint comes later.
  void Refresh() { Refresh(false); }
  // Repaints at once, erasing first when asked (see EraseBackground).
  void Refresh(bool eraseBackground);

  // Paints into a new picture of the control's size, as the screen would show it.
  Ref<Picture> Grab();

 private:
  bool opaque_ = false;
};

}  // namespace fw

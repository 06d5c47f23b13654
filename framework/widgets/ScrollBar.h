#pragma once
#include <functional>

#include "framework/widgets/RangeControl.h"

namespace fw {

// Vertical when taller than wide; its range and steps are RangeControl's.
class ScrollBar : public RangeControl {
 public:
  ScrollBar(Window& parent, int left, int top, int width, int height);

  // The mouse, in the control's own coordinates. A MouseDown that returns
  // true claims the press: the bar does not scroll on it, and every
  // MouseDrag while the button is held and one MouseUp at the release come
  // here, even outside the bar. MouseMove comes only while no button is held.
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;
  std::function<void(int x, int y)> MouseMove;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;
};

}  // namespace fw

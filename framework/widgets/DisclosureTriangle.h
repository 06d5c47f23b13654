#pragma once
#include <functional>

#include "framework/widgets/Control.h"

namespace fw {

// The small triangle that shows or hides a part of its window: pointing
// right while closed, down while open. A click switches Value and fires Action.
class DisclosureTriangle : public Control {
 public:
  DisclosureTriangle(Window& parent, int left, int top, int width, int height);
  bool Value() const { return value_; }
  // Turns the triangle without firing Action.
  void SetValue(bool open);
  // 0: closed points right; 1: closed points left.
  int Facing() const { return facing_; }
  void SetFacing(int f);
  // Clicks the triangle as the user would.
  void Push();
  std::function<void()> Action;

 private:
  void ShowValue();
  bool value_ = false;
  int facing_ = 0;
};

}  // namespace fw

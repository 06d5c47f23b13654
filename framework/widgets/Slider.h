#pragma once
#include "framework/widgets/RangeControl.h"

namespace fw {

// A horizontal slider (vertical when taller than wide); its range and steps
// are RangeControl's.
class Slider : public RangeControl {
 public:
  Slider(Window& parent, int left, int top, int width, int height);
};

}  // namespace fw

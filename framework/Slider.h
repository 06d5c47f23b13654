#pragma once
#include "framework/RangeControl.h"

namespace fw {

// A horizontal slider (vertical when taller than wide); its range and steps
// are RangeControl's.
class Slider : public RangeControl {
 public:
  Slider(Window& parent, int left, int top, int width, int height);
};

namespace testing {
// The middle of the slider's handle, in window coordinates (false without a GUI).
bool HandleCenter(Slider& s, int& x, int& y);
}  // namespace testing

}  // namespace fw

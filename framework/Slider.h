#pragma once
#include <functional>

#include "framework/Control.h"

namespace fw {

// A horizontal slider (vertical when taller than wide). Value always lies in
// Minimum..Maximum.
class Slider : public Control {
 public:
  Slider(Window& parent, int left, int top, int width, int height);
  int Minimum() const { return minimum_; }
  // A minimum above Maximum raises Maximum to it.
  void SetMinimum(int v);
  int Maximum() const { return maximum_; }
  // Never below Minimum.
  void SetMaximum(int v);
  int Value() const { return value_; }
  // Clamped to Minimum..Maximum; fires ValueChanged when the value changes,
  // from code as from the user, also when a new Minimum or Maximum moves it.
  void SetValue(int v);
  int LineStep() const { return lineStep_; }
  void SetLineStep(int v);
  int PageStep() const { return pageStep_; }
  void SetPageStep(int v);
  // Live: dragging the thumb changes Value as it moves. Otherwise Value
  // changes once, when the thumb is let go.
  bool LiveScroll() const { return liveScroll_; }
  void SetLiveScroll(bool live);
  std::function<void()> ValueChanged;

 private:
  int minimum_ = 0, maximum_ = 100, value_ = 0, lineStep_ = 1, pageStep_ = 20;
  bool liveScroll_ = false;
};

namespace testing {
// The middle of the slider's handle, in window coordinates (false without a GUI).
bool HandleCenter(Slider& s, int& x, int& y);
}  // namespace testing

}  // namespace fw

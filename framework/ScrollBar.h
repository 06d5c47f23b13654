#pragma once
#include <functional>

#include "framework/Control.h"

namespace fw {

// Vertical when taller than wide. Value always lies in Minimum..Maximum.
class ScrollBar : public Control {
 public:
  ScrollBar(Window& parent, int left, int top, int width, int height);
  int Minimum() const { return minimum_; }
  // A minimum above Maximum raises Maximum to it.
  void SetMinimum(int v);
  int Maximum() const { return maximum_; }
  // Never below Minimum.
  void SetMaximum(int v);
  int Value() const { return value_; }
  // Clamped to Minimum..Maximum; fires ValueChanged when it changes, also when
  // a new Minimum or Maximum moves it.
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

 private:
  int minimum_ = 0, maximum_ = 100, value_ = 0, lineStep_ = 1, pageStep_ = 20;
  bool liveScroll_ = false;
};

namespace testing {
// The middle of the scroll bar's thumb, in window coordinates (false without a GUI).
bool ThumbCenter(ScrollBar& bar, int& x, int& y);
}  // namespace testing

}  // namespace fw

#pragma once
// What scroll bars and sliders share: a Value kept in Minimum..Maximum, line
// and page steps, live scrolling, and ValueChanged on every change of Value,
// from code (clamps by a new Minimum or Maximum too) as from the user.
#include <functional>

#include "framework/widgets/Control.h"

namespace fw {

class RangeControl : public Control {
 public:
  int Minimum() const { return minimum_; }
  // A minimum above Maximum raises Maximum to it.
  void SetMinimum(int v);
  int Maximum() const { return maximum_; }
  // Never below Minimum.
  void SetMaximum(int v);
  int Value() const { return value_; }
  // Clamped to Minimum..Maximum; fires ValueChanged when it changes.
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

 protected:
  RangeControl(Window& parent, int left, int top, int width, int height) : Control(parent, left, top, width, height) {}
  // Hands the native range widget (a QAbstractSlider) its settings and its
  // value reports; called by the subclass once it has made the widget.
  void AttachRange();

 private:
  int minimum_ = 0, maximum_ = 100, value_ = 0, lineStep_ = 1, pageStep_ = 20;
  bool liveScroll_ = false;
};

}  // namespace fw

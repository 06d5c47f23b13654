#pragma once
#include <functional>

#include "framework/Control.h"

namespace fw {

class ScrollBar : public Control {
 public:
  ScrollBar(Window& parent, int left, int top, int width, int height);
  int Minimum() const { return minimum_; }
  void SetMinimum(int v);
  int Maximum() const { return maximum_; }
  void SetMaximum(int v);
  int Value() const { return value_; }
  // Clamped to Minimum..Maximum; fires ValueChanged when it changes.
  void SetValue(int v);
  int LineStep() const { return lineStep_; }
  void SetLineStep(int v);
  int PageStep() const { return pageStep_; }
  void SetPageStep(int v);
  std::function<void()> ValueChanged;

 private:
  int minimum_ = 0, maximum_ = 100, value_ = 0, lineStep_ = 1, pageStep_ = 20;
};

}  // namespace fw

/*
 * Holds maximum and value exactly as set, without clamping either against the other; each setter
 * passes both on to the native bar.
 */
#pragma once
#include "framework/widgets/Control.h"

namespace fw {

// Maximum 0 shows an indeterminate bar.
class ProgressBar : public Control {
 public:
  ProgressBar(Window& parent, int left, int top, int width, int height);
  int Maximum() const { return maximum_; }
  void SetMaximum(int m);
  int Value() const { return value_; }
  void SetValue(int v);

 private:
  int maximum_ = 100;
  int value_ = 0;
};

}  // namespace fw

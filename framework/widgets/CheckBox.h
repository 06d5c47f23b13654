#pragma once
#include <functional>
#include <string>

#include "framework/widgets/Control.h"

namespace fw {

class CheckBox : public Control {
 public:
  CheckBox(Window& parent, int left, int top, int width, int height, const std::string& caption, bool value = false);
  bool Value() const { return value_; }
  // Setting the value fires Action when it changes, as a click does.
  void SetValue(bool v);
  std::string Caption() const { return caption_; }
  std::function<void()> Action;

 private:
  std::string caption_;
  bool value_;
};

}  // namespace fw

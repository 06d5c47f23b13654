#pragma once
#include <string>

#include "framework/Control.h"

namespace fw {

// A multi-line text field.
class TextArea : public Control {
 public:
  TextArea(Window& parent, int left, int top, int width, int height);
  std::string Text() const { return text_; }
  void SetText(const std::string& t);
  bool ReadOnly = false;

 private:
  std::string text_;
};

}  // namespace fw

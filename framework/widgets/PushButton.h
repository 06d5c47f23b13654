#pragma once
#include <functional>
#include <string>

#include "framework/widgets/Control.h"

namespace fw {

class PushButton : public Control {
 public:
  PushButton(Window& parent, int left, int top, int width, int height, const std::string& caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  bool Default = false;  // answers Return
  bool Cancel = false;   // answers Escape
  std::function<void()> Action;
  // Presses the button as a click would.
  void Push();

 private:
  std::string caption_;
};

}  // namespace fw

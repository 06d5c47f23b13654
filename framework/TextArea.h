#pragma once
#include <string>

#include "framework/Control.h"

namespace fw {

// A multi-line plain-text field with a vertical scroll bar. Tab moves the
// focus on rather than typing a tab.
class TextArea : public Control {
 public:
  TextArea(Window& parent, int left, int top, int width, int height);
  // What is in the field, typing included.
  std::string Text() const { return text_; }
  // Replaces the whole text; the insertion point goes to its end.
  void SetText(const std::string& t);
  // Adds t at the end without touching what is there, and scrolls to it.
  void AppendText(const std::string& t);
  // The user cannot change a read-only field; code still can.
  bool ReadOnly = false;
  // A font family by name ("System" or "": the default) and a size in pixels
  // (0 or less keeps the size).
  void SetTextFont(const std::string& family);
  void SetTextSize(int pixels);

 private:
  std::string text_;
};

}  // namespace fw

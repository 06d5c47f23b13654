/*
 * Declares a text control that keeps its own copy of the string, so Text() answers without asking
 * the widget.
 */
#pragma once
#include <string>

#include "framework/Control.h"

namespace fw {

// Horizontal placement only; SetTextAlign keeps the text centred vertically.
enum class TextAlign { Left, Center, Right };

// A static text.
class Label : public Control {
 public:
  Label(Window& parent, int left, int top, int width, int height, const std::string& text = "");
  std::string Text() const { return text_; }
  void SetText(const std::string& t);
  void SetTextAlign(TextAlign a);
  void SetTextSize(int pixels);
  void SetBold(bool b);

 private:
  std::string text_;
};

}  // namespace fw

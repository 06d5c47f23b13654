#pragma once
#include <string>

#include "framework/paint/Color.h"
#include "framework/widgets/Control.h"
#include "framework/core/Object.h"

namespace fw {

class Picture;
enum class TextAlign { Left, Center, Right };

// What a label shows for its text: each carriage return (and CR LF) is a
// line break and "&&" is one "&"; everything else is shown as it is.
std::string LabelShownText(const std::string& text);

// A static text: one line unless made multi-line, drawn in the window's
// default font, black, on a transparent background until told otherwise.
class Label : public Control {
 public:
  Label(Window& parent, int left, int top, int width, int height, const std::string& text = "");
  std::string Text() const { return text_; }
  void SetText(const std::string& t);
  void SetTextAlign(TextAlign a);
  // Sizes of 0 or less keep the current size.
  void SetTextSize(int pixels);
  void SetBold(bool b);
  void SetItalic(bool i);
  void SetUnderline(bool u);
  // A font family by name; "System" or "" is the platform's default font.
  void SetTextFont(const std::string& family);
  Color TextColor() const { return textColor_; }
  void SetTextColor(Color c);
  // Opaque labels fill their rectangle with the window's background colour.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  // Multi-line labels wrap long text at word breaks.
  void SetMultiline(bool m);

  // The label as it stands in its window, with the controls under a
  // transparent label showing through; white without a GUI.
  Ref<Picture> Grab();

 private:
  std::string text_;
  Color textColor_ = RGB(0, 0, 0);
  bool transparent_ = true;
};

}  // namespace fw

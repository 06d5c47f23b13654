#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/widgets/Control.h"

namespace fw {

class TextArea;
namespace testing {
struct StyledRun;
std::vector<StyledRun> StyledRuns(const TextArea& t);
int BuildDetachedDocument(const TextArea& like, const std::vector<StyledRun>& runs);
}  // namespace testing

// A multi-line text field with a vertical scroll bar. Tab moves the focus on
// rather than typing a tab. Code can also insert styled text: each insertion
// goes in at the insertion point in the field's insertion style (font, size,
// colour, styles, paragraph alignment) and leaves the insertion point after it.
class TextArea : public Control {
 public:
  TextArea(Window& parent, int left, int top, int width, int height);
  ~TextArea() override;
  // What is in the field, typing included; paragraphs end with "\n".
  std::string Text() const;
  // Replaces the whole text, unstyled; the insertion point goes to its end.
  void SetText(const std::string& t);
  // Adds t at the end without touching what is there, and scrolls to it.
  void AppendText(const std::string& t);
  // The user cannot change a read-only field; code still can.
  bool ReadOnly = false;
  // A font family by name ("System" or "": the default) and a size in pixels
  // (0 or less keeps the size).
  void SetTextFont(const std::string& family);
  void SetTextSize(int pixels);

  // The insertion style. Reading it after SetSelStart gives the style of the
  // character before the new insertion point (and its paragraph's alignment).
  // The font is kept as named; the family shown is FontFamilyFor's
  // (framework/paint/Fonts.h). Sizes are points; 0 or less keeps the size.
  std::string SelTextFont() const { return style_.font; }
  void SetSelTextFont(const std::string& name) { style_.font = name; }
  double SelTextSize() const { return style_.size; }
  void SetSelTextSize(double points);
  Color SelTextColor() const { return style_.color; }
  void SetSelTextColor(Color c) { style_.color = c; }
  bool SelBold() const { return style_.bold; }
  void SetSelBold(bool b) { style_.bold = b; }
  bool SelItalic() const { return style_.italic; }
  void SetSelItalic(bool b) { style_.italic = b; }
  bool SelUnderline() const { return style_.underline; }
  void SetSelUnderline(bool b) { style_.underline = b; }
  // Hollow letters.
  bool SelOutline() const { return style_.outline; }
  void SetSelOutline(bool b) { style_.outline = b; }
  // Kept with the text; Qt draws no text shadow.
  bool SelShadow() const { return style_.shadow; }
  void SetSelShadow(bool b) { style_.shadow = b; }
  // Wider and narrower letter spacing; setting one switches the other off.
  bool SelExtend() const { return style_.extend; }
  void SetSelExtend(bool b);
  bool SelCondense() const { return style_.condense; }
  void SetSelCondense(bool b);
  // Paragraph alignment: 0 default, 1 left, 2 centred, 3 right; other codes are 0.
  int SelAlignment() const { return style_.alignment; }
  void SetSelAlignment(int code);

  // Inserts t (UTF-8; "\r", "\n" and "\r\n" end paragraphs) at the insertion
  // point in the insertion style; the paragraph it lands in takes the style's
  // alignment.
  void InsertText(const std::string& t);
  // Insertions from BeginInsertions to EndInsertions build the text apart
  // from the view, which is laid out once, when EndInsertions shows it; for
  // filling a field with much text. Meanwhile the field reads as the text
  // built so far; SetText ends the building and drops what it built.
  void BeginInsertions();
  void EndInsertions();
  // The insertion point, a 0-based position in the field's characters (a
  // character beyond the Basic Multilingual Plane counts two, a paragraph end
  // one); clamped to the text.
  int SelStart() const;
  void SetSelStart(int position);
  // The number of positions in the text.
  int TextLength() const;
  // The vertical scroll position in pixels, 0 the top.
  int ScrollPosition() const;
  void SetScrollPosition(int pixels);

  struct Style {
    std::string font = "System";
    double size = 12;
    Color color = 0;
    bool bold = false, italic = false, underline = false, outline = false, shadow = false;
    bool extend = false, condense = false;
    int alignment = 0;
    bool operator==(const Style&) const = default;
  };

 private:
  struct Native;
  std::unique_ptr<Native> native_;
  bool Alive() const;  // the native widget is there
  void DropInsertions();
  Style style_;
  mutable std::string text_;
  mutable bool textStale_ = false;
  friend std::vector<testing::StyledRun> testing::StyledRuns(const TextArea& t);
  friend int testing::BuildDetachedDocument(const TextArea& like, const std::vector<testing::StyledRun>& runs);
};

// The upper-case form of UTF-8 text (every script Unicode knows cases for).
std::string UpperCase(const std::string& utf8);

}  // namespace fw

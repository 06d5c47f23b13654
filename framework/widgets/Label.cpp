/*
 * Keeps a label's text, colour and transparency as the program set them and mirrors them to a
 * QLabel where the window has native content. Text goes through LabelShownText on its way to the
 * widget, so Text() returns the original while the QLabel holds the converted form. Font and
 * alignment live in the widget alone, so setting them without one has no effect. Grab paints what
 * the window shows in the label's rectangle into a new Picture.
 */
#include "framework/widgets/Label.h"
#include "framework/widgets/TestHooks.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/Picture.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {
QLabel* LabelOf(Control& c) { return c.impl() ? static_cast<QLabel*>(c.impl()->widget.data()) : nullptr; }

QColor ToQColor(Color c) { return QColor(Red(c), Green(c), Blue(c)); }

// Changes a copy of the widget's font and sets it back whole, so altering one attribute leaves the
// others as they were.
template <class Change>
void ChangeFont(Control& c, Change change) {
  auto* l = LabelOf(c);
  if (!l) return;
  QFont f = l->font();
  change(f);
  l->setFont(f);
}
}  // namespace

// Looks one character ahead and skips the second half of a pair, so pairs are taken from the left:
// "b&&&c" gives "b&&c", the first two joined and the third kept because "c" follows it. A CR at
// the very end still becomes a line break.
std::string LabelShownText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (ch == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    } else {
      out += ch;
    }
  }
  return out;
}

Label::Label(Window& parent, int left, int top, int width, int height, const std::string& text)
    : Control(parent, left, top, width, height), text_(text) {
  if (auto* l = internal::MakeControlWidget<QLabel>(parent, internal::ToQ(LabelShownText(text)))) {
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Left to its default, QLabel guesses the format and could take text that looks like HTML as
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ToQColor(textColor_));
    l->setPalette(pal);
    SetImpl(std::make_unique<Impl>(l));
  }
}

void Label::SetText(const std::string& t) {
  // The same text again changes nothing on screen: no conversion, no relayout.
  if (t == text_) return;
  text_ = t;
  if (auto* l = LabelOf(*this)) l->setText(internal::ToQ(LabelShownText(t)));
}

void Label::SetTextAlign(TextAlign a) {
  auto* l = LabelOf(*this);
  if (!l) return;
  Qt::Alignment h = a == TextAlign::Center ? Qt::AlignHCenter : a == TextAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(h | Qt::AlignVCenter);
}

void Label::SetTextSize(int pixels) {
  if (pixels > 0) ChangeFont(*this, [pixels](QFont& f) { f.setPixelSize(pixels); });
}

void Label::SetBold(bool b) {
  ChangeFont(*this, [b](QFont& f) { f.setBold(b); });
}

void Label::SetItalic(bool i) {
  ChangeFont(*this, [i](QFont& f) { f.setItalic(i); });
}

void Label::SetUnderline(bool u) {
  ChangeFont(*this, [u](QFont& f) { f.setUnderline(u); });
}

void Label::SetTextFont(const std::string& family) {
  if (auto* l = LabelOf(*this)) internal::SetFontFamily(*l, internal::ToQ(family));
}

void Label::SetTextColor(Color c) {
  textColor_ = c;
  auto* l = LabelOf(*this);
  if (!l) return;
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, ToQColor(c));
  l->setPalette(pal);
}

void Label::SetTransparent(bool t) {
  transparent_ = t;
  // An opaque label paints the palette's window colour, which it takes from its window.
  if (auto* l = LabelOf(*this)) l->setAutoFillBackground(!t);
}

void Label::SetMultiline(bool m) {
  auto* l = LabelOf(*this);
  if (!l) return;
  l->setWordWrap(m);
  // Carries over the horizontal alignment in force; only the vertical part depends on m.
  Qt::Alignment h = l->alignment() & Qt::AlignHorizontal_Mask;
  l->setAlignment(h | (m ? Qt::AlignTop : Qt::AlignVCenter));
}

Ref<Picture> Label::Grab() {
  int w = std::max(Width(), 0), h = std::max(Height(), 0);
  auto pic = std::make_shared<Picture>(w, h);
  // White is what the early return below hands back, and the ground under any transparent pixels
  // of the shot.
  pic->impl().image.fill(Qt::white);
  auto* l = LabelOf(*this);
  if (!l || !l->parentWidget() || w == 0 || h == 0) return pic;
  // The window's content under the label's rectangle: siblings below show
  // through a transparent label.
  QImage shot = l->parentWidget()->grab(l->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
  if (shot.size() != QSize(w, h)) shot = shot.scaled(w, h);
  QPainter p(&pic->impl().image);
  p.drawImage(QPoint(0, 0), shot);
  return pic;
}

namespace testing {

std::string ShownText(Label& l) {
  auto* q = LabelOf(l);
  // Reads the widget, not text_: a label set to "A&&B" gives "A&B" here.
  return q ? internal::FromQ(q->text()) : std::string();
}

}  // namespace testing
}  // namespace fw

/*
 * Shows static text in a window through a QLabel. The constructor builds the widget and installs
 * it with SetImpl; the setters fetch it again through LabelOf and leave the screen alone when
 * there is none, though SetText still stores the string.
 */
#include "framework/Label.h"

#include <QLabel>

#include "framework/GuiBridge.h"
#include "framework/QtBridge.h"

namespace fw {

namespace {
QLabel* LabelOf(Control& c) { return c.impl() ? static_cast<QLabel*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

Label::Label(Window& parent, int left, int top, int width, int height, const std::string& text)
    : Control(parent, left, top, width, height), text_(text) {
  if (auto* l = internal::MakeControlWidget<QLabel>(parent, internal::ToQ(text))) {
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Markup is shown literally: "<b>" appears as three characters.
    l->setTextFormat(Qt::PlainText);
    SetImpl(std::make_unique<Impl>(l));
  }
}

void Label::SetText(const std::string& t) {
  // The same text again changes nothing on screen: no conversion, no relayout.
  if (t == text_) return;
  text_ = t;
  if (auto* l = LabelOf(*this)) l->setText(internal::ToQ(t));
}

void Label::SetTextAlign(TextAlign a) {
  auto* l = LabelOf(*this);
  if (!l) return;
  Qt::Alignment h = a == TextAlign::Center ? Qt::AlignHCenter : a == TextAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(h | Qt::AlignVCenter);
}

void Label::SetTextSize(int pixels) {
  auto* l = LabelOf(*this);
  if (!l || pixels <= 0) return;
  // Changes a copy of the current font, so a bold setting made earlier survives.
  QFont f = l->font();
  f.setPixelSize(pixels);
  l->setFont(f);
}

void Label::SetBold(bool b) {
  auto* l = LabelOf(*this);
  if (!l) return;
  QFont f = l->font();
  f.setBold(b);
  l->setFont(f);
}

}  // namespace fw

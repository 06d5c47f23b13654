/*
 * Shows an open or closed state as an arrow on a tool button. Clicks go through Push, which flips
 * the value and runs Action, while SetValue only stores and redraws; both reach ShowValue, which
 * does nothing without a native button.
 */
#include "framework/widgets/DisclosureTriangle.h"

#include <QToolButton>

#include "framework/widgets/GuiBridge_p.h"

namespace fw {

namespace {
QToolButton* ButtonOf(Control& c) { return c.impl() ? static_cast<QToolButton*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

DisclosureTriangle::DisclosureTriangle(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* b = internal::MakeControlWidget<QToolButton>(parent)) {
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, b, [this] { Push(); });
    SetImpl(std::make_unique<Impl>(b));
  }
  ShowValue();
}

void DisclosureTriangle::SetValue(bool open) {
  value_ = open;
  ShowValue();
}

void DisclosureTriangle::SetFacing(int f) {
  facing_ = f;
  ShowValue();
}

void DisclosureTriangle::Push() {
  SetValue(!value_);
  auto action = Action;  // a copy: the handler may replace itself
  if (action) action();
}

void DisclosureTriangle::ShowValue() {
  // Facing matters only while closed; values other than 1 point right.
  if (auto* b = ButtonOf(*this)) b->setArrowType(value_ ? Qt::DownArrow : (facing_ == 1 ? Qt::LeftArrow : Qt::RightArrow));
}

}  // namespace fw

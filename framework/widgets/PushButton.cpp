/*
 * Joins a native button to an Action: clicks and calls from code both go through Push, so both
 * obey the same enabled check. The caption is kept here too, so it can be read without a widget.
 */
#include "framework/widgets/PushButton.h"

#include <QPushButton>

#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

PushButton::PushButton(Window& parent, int left, int top, int width, int height, const std::string& caption)
    : Control(parent, left, top, width, height), caption_(caption) {
  if (auto* b = internal::MakeControlWidget<QPushButton>(parent, internal::ToQ(caption))) {
    // Otherwise Qt could make a focused button in a dialog its default.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] { Push(); });
    SetImpl(std::make_unique<Impl>(b));
  }
}

void PushButton::SetCaption(const std::string& c) {
  caption_ = c;
  if (impl() && impl()->widget) static_cast<QPushButton*>(impl()->widget.data())->setText(internal::ToQ(c));
}

void PushButton::Push() {
  if (!Enabled()) return;
  // A copy: the action may close the window that holds this button.
  auto action = Action;
  if (action) action();
}

}  // namespace fw

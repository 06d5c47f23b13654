/*
 * Keeps value_ and a native check box in step: a click and a program call both end in SetValue,
 * which stores the value, updates the widget and then runs Action.
 */
#include "framework/widgets/CheckBox.h"

#include <QCheckBox>

#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

CheckBox::CheckBox(Window& parent, int left, int top, int width, int height, const std::string& caption, bool value)
    : Control(parent, left, top, width, height), caption_(caption), value_(value) {
  if (auto* b = internal::MakeControlWidget<QCheckBox>(parent, internal::ToQ(caption))) {
    b->setChecked(value);
    QObject::connect(b, &QCheckBox::toggled, b, [this](bool on) { SetValue(on); });
    internal::PassArrowKeysToWindow(b);
    SetImpl(std::make_unique<Impl>(b));
  }
}

void CheckBox::SetValue(bool v) {
  if (v == value_) return;
  value_ = v;
  if (impl() && impl()->widget) {
    auto* b = static_cast<QCheckBox*>(impl()->widget.data());
    // Without the block, setChecked would emit toggled and call back into SetValue before Action
    // has run.
    QSignalBlocker block(b);
    b->setChecked(v);
  }
  auto action = Action;
  if (action) action();
}

}  // namespace fw

/*
 * Shows progress in a QProgressBar. The setters store the raw numbers and Apply limits only what
 * is displayed: with 150 set against a maximum of 100 the bar shows 100, and raising the maximum
 * to 200 then shows 150.
 */
#include "framework/ProgressBar.h"

#include <QProgressBar>

#include "framework/GuiBridge.h"

namespace fw {

namespace {
void Apply(Control& c, int maximum, int value) {
  if (!c.impl() || !c.impl()->widget) return;
  auto* bar = static_cast<QProgressBar*>(c.impl()->widget.data());
  // A range of 0..0 is Qt's busy indicator.
  bar->setRange(0, std::max(maximum, 0));
  // Needs the range set first: QProgressBar ignores a value outside its current range.
  if (maximum > 0) bar->setValue(std::clamp(value, 0, maximum));
}
}  // namespace

ProgressBar::ProgressBar(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* bar = internal::MakeControlWidget<QProgressBar>(parent)) {
    bar->setTextVisible(false);
    SetImpl(std::make_unique<Impl>(bar));
    Apply(*this, maximum_, value_);
  }
}

void ProgressBar::SetMaximum(int m) {
  maximum_ = m;
  Apply(*this, maximum_, value_);
}

void ProgressBar::SetValue(int v) {
  value_ = v;
  Apply(*this, maximum_, value_);
}

}  // namespace fw

/*
 * Keeps a scroll position in step with a QScrollBar. Movement in the widget arrives through
 * valueChanged and program changes come directly; both end in SetValue, which clamps, updates the
 * widget and fires ValueChanged only on a real change.
 */
#include "framework/ScrollBar.h"

#include <QScrollBar>
#include <algorithm>

#include "framework/GuiBridge.h"

namespace fw {

namespace {
QScrollBar* BarOf(Control& c) { return c.impl() ? static_cast<QScrollBar*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

ScrollBar::ScrollBar(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  Qt::Orientation o = width > height ? Qt::Horizontal : Qt::Vertical;
  if (auto* bar = internal::MakeControlWidget<QScrollBar>(parent, o)) {
    bar->setRange(minimum_, maximum_);
    bar->setSingleStep(lineStep_);
    bar->setPageStep(pageStep_);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int v) { SetValue(v); });
    SetImpl(std::make_unique<Impl>(bar));
  }
}

void ScrollBar::SetMinimum(int v) {
  minimum_ = v;
  if (maximum_ < minimum_) maximum_ = minimum_;
  if (auto* bar = BarOf(*this)) {
    // Qt may move its own value when the range changes; blocking keeps that move from reaching
    // SetValue early, and the call below does the clamping and notifying.
    QSignalBlocker block(bar);
    bar->setRange(minimum_, maximum_);
  }
  // With value 5, a new minimum of 10 moves the value to 10 and fires ValueChanged.
  SetValue(value_);
}

void ScrollBar::SetMaximum(int v) {
  maximum_ = std::max(v, minimum_);
  if (auto* bar = BarOf(*this)) {
    QSignalBlocker block(bar);
    bar->setRange(minimum_, maximum_);
  }
  SetValue(value_);
}

void ScrollBar::SetValue(int v) {
  v = std::clamp(v, minimum_, maximum_);
  if (auto* bar = BarOf(*this)) {
    QSignalBlocker block(bar);
    bar->setValue(v);
  }
  if (v == value_) return;
  value_ = v;
  // Copied so that a handler may replace ValueChanged while it runs.
  auto changed = ValueChanged;
  if (changed) changed();
}

void ScrollBar::SetLineStep(int v) {
  lineStep_ = v;
  if (auto* bar = BarOf(*this)) bar->setSingleStep(v);
}

void ScrollBar::SetPageStep(int v) {
  pageStep_ = v;
  if (auto* bar = BarOf(*this)) bar->setPageStep(v);
}

}  // namespace fw

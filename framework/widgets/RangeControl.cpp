/*
 * Keeps range, value and steps here as the master copy and mirrors them to a native slider when
 * one exists. User moves arrive through valueChanged and join calls from code in SetValue, the one
 * place that fires ValueChanged. Pushing a range or value blocks the widget's signals, so one
 * change is reported once.
 */
#include "framework/widgets/RangeControl.h"

#include <QAbstractSlider>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "framework/widgets/GuiBridge_p.h"

namespace fw {

namespace {
QAbstractSlider* RangeOf(Control& c) {
  return c.impl() ? qobject_cast<QAbstractSlider*>(c.impl()->widget.data()) : nullptr;
}
}  // namespace

// Needs the widget already set through SetImpl, else it does nothing. Connecting last keeps these
// first settings from being reported as changes.
void RangeControl::AttachRange() {
  QAbstractSlider* s = RangeOf(*this);
  if (!s) return;
  s->setRange(minimum_, maximum_);
  s->setValue(value_);
  s->setSingleStep(lineStep_);
  s->setPageStep(pageStep_);
  s->setTracking(liveScroll_);
  // With tracking off Qt reports the value only at the release.
  QObject::connect(s, &QAbstractSlider::valueChanged, s, [this](int v) { SetValue(v); });
}

void RangeControl::SetMinimum(int v) {
  minimum_ = v;
  // Keeps minimum_ <= maximum_, which std::clamp in SetValue requires.
  if (maximum_ < minimum_) maximum_ = minimum_;
  if (auto* s = RangeOf(*this)) {
    QSignalBlocker block(s);
    s->setRange(minimum_, maximum_);
  }
  // Brings the value into the new range: with 0..100 and value 30, a minimum of 150 gives 150..150
  // and value 150, fired once.
  SetValue(value_);
}

void RangeControl::SetMaximum(int v) {
  maximum_ = std::max(v, minimum_);
  if (auto* s = RangeOf(*this)) {
    QSignalBlocker block(s);
    s->setRange(minimum_, maximum_);
  }
  SetValue(value_);
}

void RangeControl::SetValue(int v) {
  v = std::clamp(v, minimum_, maximum_);
  if (auto* s = RangeOf(*this)) {
    QSignalBlocker block(s);
    s->setValue(v);
  }
  if (v == value_) return;
  value_ = v;
  auto changed = ValueChanged;  // a copy: the handler may replace itself
  if (changed) changed();
}

void RangeControl::SetLineStep(int v) {
  lineStep_ = v;
  if (auto* s = RangeOf(*this)) s->setSingleStep(v);
}

void RangeControl::SetPageStep(int v) {
  pageStep_ = v;
  if (auto* s = RangeOf(*this)) s->setPageStep(v);
}

void RangeControl::SetLiveScroll(bool live) {
  liveScroll_ = live;
  if (auto* s = RangeOf(*this)) s->setTracking(live);
}

namespace internal {

// Fills the style option by hand, since Qt's own initStyleOption is protected. On false, x and y
// stay untouched.
bool ThumbCenter(Control& c, QStyle::ComplexControl kind, QStyle::SubControl thumb, int& x, int& y) {
  QAbstractSlider* q = RangeOf(c);
  if (!q) return false;
  QStyleOptionSlider opt;
  opt.initFrom(q);
  opt.subControls = QStyle::SC_All;
  opt.orientation = q->orientation();
  opt.minimum = q->minimum();
  opt.maximum = q->maximum();
  opt.sliderPosition = q->sliderPosition();
  opt.sliderValue = q->value();
  opt.singleStep = q->singleStep();
  opt.pageStep = q->pageStep();
  opt.upsideDown = q->invertedAppearance();
  if (auto* slider = qobject_cast<QSlider*>(q)) opt.tickPosition = slider->tickPosition();
  if (q->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  QRect r = q->style()->subControlRect(kind, &opt, thumb, q);
  // The rectangle is relative to the widget; adding the control's position gives window
  // coordinates.
  x = c.Left() + r.center().x();
  y = c.Top() + r.center().y();
  return true;
}

}  // namespace internal
}  // namespace fw

#include "framework/Slider.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "framework/GuiBridge.h"

namespace fw {

namespace {
QSlider* SliderOf(Control& c) { return c.impl() ? static_cast<QSlider*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

Slider::Slider(Window& parent, int left, int top, int width, int height) : Control(parent, left, top, width, height) {
  Qt::Orientation o = width >= height ? Qt::Horizontal : Qt::Vertical;
  if (auto* s = internal::MakeControlWidget<QSlider>(parent, o)) {
    s->setRange(minimum_, maximum_);
    s->setValue(value_);
    s->setSingleStep(lineStep_);
    s->setPageStep(pageStep_);
    s->setTracking(liveScroll_);
    s->setFocusPolicy(Qt::StrongFocus);
    // With tracking off Qt reports the value only at the release.
    QObject::connect(s, &QSlider::valueChanged, s, [this](int v) { SetValue(v); });
    SetImpl(std::make_unique<Impl>(s));
  }
  SetTakesFocus(true);
}

void Slider::SetMinimum(int v) {
  minimum_ = v;
  if (maximum_ < minimum_) maximum_ = minimum_;
  if (auto* s = SliderOf(*this)) {
    QSignalBlocker block(s);
    s->setRange(minimum_, maximum_);
  }
  SetValue(value_);
}

void Slider::SetMaximum(int v) {
  maximum_ = std::max(v, minimum_);
  if (auto* s = SliderOf(*this)) {
    QSignalBlocker block(s);
    s->setRange(minimum_, maximum_);
  }
  SetValue(value_);
}

void Slider::SetValue(int v) {
  v = std::clamp(v, minimum_, maximum_);
  if (auto* s = SliderOf(*this)) {
    QSignalBlocker block(s);
    s->setValue(v);
  }
  if (v == value_) return;
  value_ = v;
  auto changed = ValueChanged;  // a copy: the handler may replace itself
  if (changed) changed();
}

void Slider::SetLineStep(int v) {
  lineStep_ = v;
  if (auto* s = SliderOf(*this)) s->setSingleStep(v);
}

void Slider::SetPageStep(int v) {
  pageStep_ = v;
  if (auto* s = SliderOf(*this)) s->setPageStep(v);
}

void Slider::SetLiveScroll(bool live) {
  liveScroll_ = live;
  if (auto* s = SliderOf(*this)) s->setTracking(live);
}

namespace testing {

bool HandleCenter(Slider& slider, int& x, int& y) {
  QSlider* q = SliderOf(slider);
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
  opt.tickPosition = q->tickPosition();
  if (q->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  QRect r = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, q);
  x = slider.Left() + r.center().x();
  y = slider.Top() + r.center().y();
  return true;
}

}  // namespace testing
}  // namespace fw

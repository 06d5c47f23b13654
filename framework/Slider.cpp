/*
 * Puts a range control on a QSlider and tells tests where its handle is drawn. The constructor
 * makes the widget and hands it over with SetImpl before AttachRange; HandleCenter later takes it
 * back from there and asks the widget's style for the handle's place.
 */
#include "framework/Slider.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "framework/GuiBridge.h"

namespace fw {

namespace {
QSlider* SliderOf(Control& c) { return c.impl() ? static_cast<QSlider*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

Slider::Slider(Window& parent, int left, int top, int width, int height)
    : RangeControl(parent, left, top, width, height) {
  // A square counts as horizontal: 20 by 20 lies flat, 20 by 21 stands up.
  Qt::Orientation o = width >= height ? Qt::Horizontal : Qt::Vertical;
  if (auto* s = internal::MakeControlWidget<QSlider>(parent, o)) {
    s->setFocusPolicy(Qt::StrongFocus);
    SetImpl(std::make_unique<Impl>(s));
    AttachRange();
  }
  SetTakesFocus(true);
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
  // The style places the handle by sliderPosition, which can differ from value during a drag
  // without tracking.
  opt.sliderPosition = q->sliderPosition();
  opt.sliderValue = q->value();
  opt.singleStep = q->singleStep();
  opt.pageStep = q->pageStep();
  opt.upsideDown = q->invertedAppearance();
  opt.tickPosition = q->tickPosition();
  if (q->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  QRect r = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, q);
  // The style's rectangle is relative to the widget, so the control's own offset is added.
  x = slider.Left() + r.center().x();
  y = slider.Top() + r.center().y();
  return true;
}

}  // namespace testing
}  // namespace fw

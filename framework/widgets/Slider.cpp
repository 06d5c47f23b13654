/*
 * Creates a native slider and leaves range, value and reports to RangeControl; the widget must be
 * set before AttachRange looks it up.
 */
#include "framework/widgets/Slider.h"
#include "framework/widgets/TestHooks.h"

#include <QSlider>
#include <QStyle>

#include "framework/widgets/GuiBridge_p.h"

namespace fw {

Slider::Slider(Window& parent, int left, int top, int width, int height)
    : RangeControl(parent, left, top, width, height) {
  // A square slider, say 20 by 20, is horizontal, unlike a square ScrollBar.
  Qt::Orientation o = width >= height ? Qt::Horizontal : Qt::Vertical;
  if (auto* s = internal::MakeControlWidget<QSlider>(parent, o)) {
    // Takes focus by Tab as well as by click.
    s->setFocusPolicy(Qt::StrongFocus);
    SetImpl(std::make_unique<Impl>(s));
    AttachRange();
  }
  SetTakesFocus(true);
}

namespace testing {

bool HandleCenter(Slider& slider, int& x, int& y) {
  return internal::ThumbCenter(slider, QStyle::CC_Slider, QStyle::SC_SliderHandle, x, y);
}

}  // namespace testing
}  // namespace fw

/*
 * Keeps the caption in the object and mirrors it to a QGroupBox where the window has native
 * content, so the caption reads back without a GUI while text size changes are dropped.
 */
#include "framework/widgets/GroupBox.h"

#include <QGroupBox>

#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {
// Null also once Qt has deleted the box, so each caller tests the result.
QGroupBox* BoxOf(Control& c) { return c.impl() ? static_cast<QGroupBox*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

GroupBox::GroupBox(Window& parent, int left, int top, int width, int height, const std::string& caption)
    : Control(parent, left, top, width, height), caption_(caption) {
  if (auto* box = internal::MakeControlWidget<QGroupBox>(parent, internal::ToQ(caption))) {
    SetImpl(std::make_unique<Impl>(box));
  }
}

void GroupBox::SetCaption(const std::string& c) {
  caption_ = c;
  if (auto* box = BoxOf(*this)) box->setTitle(internal::ToQ(c));
}

void GroupBox::SetTextSize(int pixels) {
  auto* box = BoxOf(*this);
  if (!box || pixels <= 0) return;
  QFont f = box->font();
  f.setPixelSize(pixels);
  box->setFont(f);
}

}  // namespace fw

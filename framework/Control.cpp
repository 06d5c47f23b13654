/*
 * Keeps a control's position, size, visibility, enabling and help tag in its own fields, and
 * mirrors them to a native widget once there is one. Setters store first and then push, so they
 * work before the widget exists; SetImpl later replays the stored values onto it. The parent
 * window is told of the control on construction and destruction.
 */
#include "framework/Control.h"

#include <algorithm>

#include "framework/GuiBridge.h"
#include "framework/QtBridge.h"
#include "framework/Window.h"

namespace fw {

Control::Control(Window& parent, int left, int top, int width, int height)
    : parent_(parent), left_(left), top_(top), width_(width), height_(height) {
  parent_.AddControl(this);
}

Control::~Control() { parent_.RemoveControl(this); }

void Control::SetLeft(int v) {
  left_ = v;
  ApplyGeometry();
}

void Control::SetTop(int v) {
  top_ = v;
  ApplyGeometry();
}

void Control::SetWidth(int v) {
  width_ = v;
  ApplyGeometry();
}

void Control::SetHeight(int v) {
  height_ = v;
  ApplyGeometry();
}

void Control::SetVisible(bool v) {
  visible_ = v;
  if (impl_ && impl_->widget) impl_->widget->setVisible(v);
}

void Control::SetEnabled(bool e) {
  enabled_ = e;
  if (impl_ && impl_->widget) impl_->widget->setEnabled(e);
}

void Control::SetHelpTag(const std::string& t) {
  helpTag_ = t;
  if (impl_ && impl_->widget) impl_->widget->setToolTip(internal::ToQ(t));
}

void Control::Refresh() {
  if (impl_ && impl_->widget && impl_->widget->isVisible()) impl_->widget->repaint();
}

// Visibility goes last, so the widget already has its geometry and enabled state when it shows.
void Control::SetImpl(std::unique_ptr<Impl> impl) {
  impl_ = std::move(impl);
  if (!impl_ || !impl_->widget) return;
  QWidget* w = impl_->widget;
  ApplyGeometry();
  w->setEnabled(enabled_);
  if (!helpTag_.empty()) w->setToolTip(internal::ToQ(helpTag_));
  w->setVisible(visible_);
}

void Control::ApplyGeometry() {
  if (!impl_ || !impl_->widget) return;
  // Sizes may go below zero while a window shrinks past a stretched control.
  impl_->widget->setGeometry(left_, top_, std::max(width_, 0), std::max(height_, 0));
}

// Unclamped sizes let a stretched control recover: width 30 with dw -50 stores -20, shown as 0,
// and dw +50 restores 30.
void Control::ApplyLock(int dw, int dh) {
  if (LockRight) {
    if (LockLeft) width_ += dw;
    else left_ += dw;
  }
  if (LockBottom) {
    if (LockTop) height_ += dh;
    else top_ += dh;
  }
  ApplyGeometry();
}

}  // namespace fw

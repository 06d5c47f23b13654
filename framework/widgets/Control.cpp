#include "framework/widgets/Control.h"
#include "framework/widgets/TestHooks.h"

#include <QCursor>
#include <QKeyEvent>
#include <algorithm>

#include "framework/core/Application.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"
#include "framework/widgets/Window.h"

namespace fw {

namespace {

int gPaintDepth = 0;
// Controls whose geometry or visibility was set inside a paint; applied when
// the outermost paint ends, so a paint never resizes what is being painted.
std::vector<Control*>& PendingControls() {
  static auto* list = new std::vector<Control*>;
  return *list;
}

}  // namespace

// Reaches the control's private appliers for the paint bookkeeping.
struct ControlPending {
  static void Apply(Control& c) {
    c.ApplyGeometry();
    c.ApplyVisible();
  }
};

namespace internal {

void BeginPaint() { ++gPaintDepth; }

void EndPaint() {
  if (--gPaintDepth > 0) return;
  gPaintDepth = 0;
  // Applying may paint again (and queue more); take the list first.
  while (!PendingControls().empty()) {
    std::vector<Control*> list;
    list.swap(PendingControls());
    for (Control* c : list) ControlPending::Apply(*c);
  }
}

bool InPaint() { return gPaintDepth > 0; }

namespace {
// Hands Left and Right to the window, as the controls of the desktop the
// program was made for do: a scroll bar, check box or pop-up menu with the
// focus leaves them to the window's KeyDown.
class ArrowKeysToWindow : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Left && k->key() != Qt::Key_Right) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->window() || w->window() == w) return false;
    QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
    QCoreApplication::sendEvent(w->window(), &copy);
    return true;
  }
};
}  // namespace

void PassArrowKeysToWindow(QWidget* w) {
  static ArrowKeysToWindow* filter = new ArrowKeysToWindow;  // lives for the process
  if (w) w->installEventFilter(filter);
}

}  // namespace internal

namespace {
// True when the change must wait for the paint to end (c is then queued).
bool DeferredByPaint(Control* c) {
  if (!internal::InPaint()) return false;
  auto& list = PendingControls();
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  return true;
}
}  // namespace

Control::Control(Window& parent, int left, int top, int width, int height)
    : parent_(parent), left_(left), top_(top), width_(width), height_(height) {
  parent_.AddControl(this);
}

Control::~Control() {
  auto& pending = PendingControls();
  pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
  for (Control* c : Children()) c->SetParentControl(nullptr);
  // Our widget is going: keep a child's widget out of its destruction.
  parent_.RemoveControl(this);
}

std::vector<Control*> Control::Children() const {
  std::vector<Control*> out;
  for (Control* c : parent_.Controls())
    if (c->parentControl_ == this) out.push_back(c);
  return out;
}

void Control::ShiftBy(int dx, int dy) {
  left_ += dx;
  top_ += dy;
  for (Control* c : Children()) c->ShiftBy(dx, dy);
  // Children keep their place inside us; only our own widget moves.
  ApplyGeometry();
}

void Control::SetLeft(int v) { ShiftBy(v - left_, 0); }

void Control::SetTop(int v) { ShiftBy(0, v - top_); }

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
  ApplyVisible();
}

void Control::ApplyVisible() {
  if (!impl_ || !impl_->widget) return;
  if (DeferredByPaint(this)) return;
  impl_->widget->setVisible(visible_);
}

bool Control::VisibleOnScreen() const {
  for (const Control* c = this; c; c = c->parentControl_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetEnabled(bool e) {
  enabled_ = e;
  if (impl_ && impl_->widget) impl_->widget->setEnabled(e);
}

void Control::SetHelpTag(const std::string& t) {
  helpTag_ = t;
  if (impl_ && impl_->widget) impl_->widget->setToolTip(internal::ToQ(t));
}

void Control::SetMouseCursor(MouseCursorKind kind) {
  cursor_ = kind;
  if (!impl_ || !impl_->widget) return;
  if (kind == MouseCursorKind::Arrow) impl_->widget->unsetCursor();
  else impl_->widget->setCursor(internal::CursorShapeOf(kind));
}

void Control::SetTakesFocus(bool f) {
  takesFocus_ = f;
  if (impl_ && impl_->widget) impl_->widget->setFocusPolicy(f ? Qt::StrongFocus : Qt::NoFocus);
}

void Control::SetFocus() {
  if (!takesFocus_ || !impl_ || !impl_->widget) return;
  impl_->widget->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const {
  if (!impl_ || !impl_->widget) return false;
  QWidget* w = impl_->widget;
  // The window's focus widget, whether or not the window is the active one.
  QWidget* focus = w->window()->focusWidget();
  return focus && (focus == w || w->isAncestorOf(focus));
}

bool Control::SetParentControl(Control* p) {
  if (p == parentControl_) return true;
  if (p) {
    if (&p->parent_ != &parent_) return false;
    for (Control* a = p; a; a = a->parentControl_)
      if (a == this) return false;
  }
  parentControl_ = p;
  if (impl_ && impl_->widget) {
    QWidget* host = p && p->impl_ && p->impl_->widget ? p->impl_->widget.data() : internal::ContentWidget(parent_);
    if (host && impl_->widget->parentWidget() != host) {
      impl_->widget->setParent(host);
      ApplyGeometry();
      impl_->widget->setVisible(visible_);
    }
  }
  return true;
}

void Control::Refresh() {
  if (internal::InPaint()) {
    if (impl_ && impl_->widget) impl_->widget->update();
    return;
  }
  if (impl_ && impl_->widget && impl_->widget->isVisible()) impl_->widget->repaint();
}

void Control::SetImpl(std::unique_ptr<Impl> impl) {
  impl_ = std::move(impl);
  if (!impl_ || !impl_->widget) return;
  QWidget* w = impl_->widget;
  ApplyGeometry();
  w->setEnabled(enabled_);
  if (!helpTag_.empty()) w->setToolTip(internal::ToQ(helpTag_));
  // Each kind of control starts with its native habit (text and buttons take focus, canvases none).
  takesFocus_ = w->focusPolicy() != Qt::NoFocus;
  if (cursor_ != MouseCursorKind::Arrow) w->setCursor(internal::CursorShapeOf(cursor_));
  w->setVisible(visible_);
}

void Control::ApplyGeometry() {
  if (!impl_ || !impl_->widget) return;
  if (DeferredByPaint(this)) return;
  int x = left_, y = top_;
  if (parentControl_) {
    x -= parentControl_->left_;
    y -= parentControl_->top_;
  }
  // Sizes may go below zero while a window shrinks past a stretched control.
  impl_->widget->setGeometry(x, y, std::max(width_, 0), std::max(height_, 0));
}

void Control::ApplyLock(int dw, int dh) {
  // A child follows its parent (moved by ShiftBy below).
  if (parentControl_) return;
  int dx = 0, dy = 0;
  if (LockRight) {
    if (LockLeft) width_ += dw;
    else dx = dw;
  }
  if (LockBottom) {
    if (LockTop) height_ += dh;
    else dy = dh;
  }
  if (dx || dy) ShiftBy(dx, dy);
  else ApplyGeometry();
}

namespace testing {

std::string NativeToolTip(Control& c) {
  return c.impl() && c.impl()->widget ? internal::FromQ(c.impl()->widget->toolTip()) : std::string();
}

MouseCursorKind NativeCursor(Control& c) {
  if (!c.impl() || !c.impl()->widget || !c.impl()->widget->testAttribute(Qt::WA_SetCursor))
    return MouseCursorKind::Arrow;
  switch (c.impl()->widget->cursor().shape()) {
    case Qt::WaitCursor: return MouseCursorKind::Watch;
    case Qt::IBeamCursor: return MouseCursorKind::IBeam;
    case Qt::PointingHandCursor: return MouseCursorKind::Finger;
    case Qt::OpenHandCursor: return MouseCursorKind::HandOpen;
    case Qt::ClosedHandCursor: return MouseCursorKind::HandClosed;
    case Qt::SplitHCursor: return MouseCursorKind::SplitterEastWest;
    default: return MouseCursorKind::Arrow;
  }
}

}  // namespace testing

}  // namespace fw

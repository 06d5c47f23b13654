/*
 * Builds a native scroll bar that offers mouse events to the owner's handlers before Qt acts on
 * them. A left press claimed by MouseDown sets claimed_, which steers moves and the release to
 * MouseDrag and MouseUp until the button goes up. Unclaimed events go on to QScrollBar, whose
 * value changes reach RangeControl.
 */
#include "framework/widgets/ScrollBar.h"
#include "framework/widgets/TestHooks.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include "framework/widgets/GuiBridge_p.h"

namespace fw {

namespace {


// Hands the mouse to the owner's handlers first; a claimed press never
// reaches the native bar, so it does not scroll.
class Bar : public QScrollBar {
 public:
  Bar(ScrollBar& owner, Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent), owner_(owner) {
    // Without tracking, Qt sends moves only while a button is held, and MouseMove would never
    // fire.
    setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && !claimed_) {
      QPoint pt = e->position().toPoint();
      auto down = owner_.MouseDown;  // copies: a handler may replace itself
      // No handler, or one returning false, leaves the press to normal scrolling.
      if (down && down(pt.x(), pt.y())) {
        claimed_ = true;
        e->accept();
        return;
      }
    }
    QScrollBar::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint pt = e->position().toPoint();
    if (claimed_) {
      if (e->buttons() & Qt::LeftButton) {
        auto drag = owner_.MouseDrag;
        if (drag) drag(pt.x(), pt.y());
      }
      e->accept();
      return;
    }
    // During a native thumb drag a button is down, so MouseMove stays silent.
    if (e->buttons() == Qt::NoButton) {
      auto move = owner_.MouseMove;
      if (move) move(pt.x(), pt.y());
    }
    QScrollBar::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (claimed_ && e->button() == Qt::LeftButton) {
      // Cleared before MouseUp runs, so the claim is over even if the handler starts a nested
      // event loop.
      claimed_ = false;
      QPoint pt = e->position().toPoint();
      auto up = owner_.MouseUp;
      if (up) up(pt.x(), pt.y());
      e->accept();
      return;
    }
    QScrollBar::mouseReleaseEvent(e);
  }
  void enterEvent(QEnterEvent* e) override {
    auto enter = owner_.MouseEnter;
    if (enter) enter();
    QScrollBar::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    auto exit = owner_.MouseExit;
    if (exit) exit();
    QScrollBar::leaveEvent(e);
  }

 private:
  ScrollBar& owner_;
  bool claimed_ = false;
};

}  // namespace

ScrollBar::ScrollBar(Window& parent, int left, int top, int width, int height)
    : RangeControl(parent, left, top, width, height) {
  // A square bar, say 16 by 16, is vertical.
  Qt::Orientation o = width > height ? Qt::Horizontal : Qt::Vertical;
  if (auto* bar = internal::MakeControlWidget<Bar>(parent, *this, o)) {
    internal::PassArrowKeysToWindow(bar);
    SetImpl(std::make_unique<Impl>(bar));
    // Must follow SetImpl, because it finds the bar through impl().
    AttachRange();
  }
}

namespace testing {

bool ThumbCenter(ScrollBar& bar, int& x, int& y) {
  return internal::ThumbCenter(bar, QStyle::CC_ScrollBar, QStyle::SC_ScrollBarSlider, x, y);
}

}  // namespace testing
}  // namespace fw

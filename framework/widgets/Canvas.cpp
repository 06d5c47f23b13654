#include "framework/widgets/Canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "framework/paint/Graphics.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/Picture.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

class CanvasWidget : public QWidget {
 public:
  CanvasWidget(Canvas& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Not opaque: Qt paints what lies under us first, as a composited window
    // does, so a paint that leaves pixels alone never shows an earlier one.
    setAutoFillBackground(false);
    setMouseTracking(true);
  }

  bool eraseOnce = true;
  bool usingOnce = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    internal::BeginPaint();
    {
      QPainter p(this);
      // Erased or not, what lies under us is already there: erasing shows the
      // same window, so it changes nothing but the flicker Qt spares anyway.
      // Only an opaque canvas, drawn over nothing, is filled when it erases.
      bool erase = usingOnce ? eraseOnce : owner_.EraseBackground;
      usingOnce = false;
      if (erase && owner_.Opaque()) p.fillRect(rect(), palette().window());
      if (owner_.Backdrop) {
        QImage img = internal::Composited(*owner_.Backdrop);
        p.drawImage(QPoint(0, 0), img);
      }
      auto paint = owner_.Paint;
      if (paint) {
        auto g = internal::MakePainterGraphics(p, width(), height());
        paint(*g);
      }
    }
    // The painter is done: what the paint moved or hid is applied now.
    internal::EndPaint();
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    QPoint pt = e->position().toPoint();
    auto down = owner_.MouseDown;
    tracking_ = down ? down(pt.x(), pt.y()) : false;
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint pt = e->position().toPoint();
    if (e->buttons() != Qt::NoButton) {
      auto drag = owner_.MouseDrag;
      if (tracking_ && (e->buttons() & Qt::LeftButton) && drag) drag(pt.x(), pt.y());
      return;
    }
    auto move = owner_.MouseMove;
    if (move) move(pt.x(), pt.y());
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (!tracking_) return;
    tracking_ = false;
    QPoint pt = e->position().toPoint();
    auto up = owner_.MouseUp;
    if (up) up(pt.x(), pt.y());
  }

  void enterEvent(QEnterEvent*) override {
    auto enter = owner_.MouseEnter;
    if (enter) enter();
  }

  void leaveEvent(QEvent*) override {
    auto exit = owner_.MouseExit;
    if (exit) exit();
  }

  void wheelEvent(QWheelEvent* e) override {
    // Whole notches, positive when scrolling down or right.
    wheelX_ += e->angleDelta().x();
    wheelY_ += e->angleDelta().y();
    int dx = -wheelX_ / 120, dy = -wheelY_ / 120;
    wheelX_ += dx * 120;
    wheelY_ += dy * 120;
    auto wheel = owner_.MouseWheel;
    QPoint pt = e->position().toPoint();
    if (!dx && !dy) return e->accept();  // part of a notch: wait for the rest
    if (wheel && wheel(pt.x(), pt.y(), dx, dy)) return e->accept();
    e->ignore();
  }

 private:
  Canvas& owner_;
  bool tracking_ = false;
  int wheelX_ = 0, wheelY_ = 0;
};

}  // namespace

Canvas::Canvas(Window& parent, int left, int top, int width, int height) : Control(parent, left, top, width, height) {
  if (auto* w = internal::MakeControlWidget<CanvasWidget>(parent, *this)) SetImpl(std::make_unique<Impl>(w));
}

Canvas::~Canvas() = default;

void Canvas::SetOpaque(bool opaque) {
  opaque_ = opaque;
  if (QWidget* w = impl() ? impl()->widget.data() : nullptr) w->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void Canvas::Refresh(bool eraseBackground) {
  auto* w = impl() ? static_cast<CanvasWidget*>(impl()->widget.data()) : nullptr;
  if (!w || !w->isVisible()) return;
  if (internal::InPaint()) {
    // Painting again from inside a paint would recurse: paint once more later.
    w->update();
    return;
  }
  w->eraseOnce = eraseBackground;
  w->usingOnce = true;
  w->repaint();
  w->usingOnce = false;
}

Ref<Picture> Canvas::Grab() {
  int w = std::max(Width(), 0), h = std::max(Height(), 0);
  auto pic = std::make_shared<Picture>(w, h);
  QWidget* widget = impl() ? impl()->widget.data() : nullptr;
  if (widget) {
    // What lies under a canvas that is not opaque shows through, as on screen.
    if (!opaque_ && !widget->isHidden() && widget->parentWidget() && w > 0 && h > 0) {
      QImage under = widget->parentWidget()->grab(widget->geometry()).toImage();
      QPainter p(&pic->impl().image);
      p.drawImage(QRect(0, 0, w, h), under);
      return pic;
    }
    widget->render(&pic->impl().image, QPoint(), QRegion(), QWidget::RenderFlags());
    return pic;
  }
  // No native side: paint as the widget would.
  internal::BeginPaint();
  {
    QPainter p(&pic->impl().image);
    if (Backdrop) p.drawImage(QPoint(0, 0), internal::Composited(*Backdrop));
    auto paint = Paint;
    if (paint) {
      auto g = internal::MakePainterGraphics(p, w, h);
      paint(*g);
    }
  }
  internal::EndPaint();
  return pic;
}

}  // namespace fw

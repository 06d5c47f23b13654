/*
 * Builds a plain Qt window with a requested mix of controls and tells when its canvases have
 * painted. The constructor creates the controls as children of the window, and the canvases share
 * one counter in Impl, which each raises on its first paint. ShowAndWaitForPaint then shows the
 * window and runs events until the counter reaches the number of canvases. A QApplication must
 * exist first, since Impl holds a widget.
 */
#include "framework/widgets/BareWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <string>

namespace fw::testing {

namespace {

// A canvas: fills itself and counts that it did.
class PaintedArea : public QWidget {
 public:
  PaintedArea(QWidget* parent, int* painted) : QWidget(parent), painted_(painted) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
    // Later repaints don't count, so one canvas painting twice can't stand in for another still
    // waiting.
    if (!done_) {
      done_ = true;
      ++*painted_;
    }
  }

 private:
  int* painted_;
  bool done_ = false;
};

}  // namespace

struct BareWindow::Impl {
  // Parent of all the controls, so destroying it deletes them too.
  QWidget window;
  int canvases = 0;
  int painted = 0;
};

BareWindow::BareWindow(int width, int height, const Controls& controls) : impl_(std::make_unique<Impl>()) {
  QWidget& w = impl_->window;
  w.resize(width, height);
  w.setWindowTitle(QStringLiteral("Bare window"));
  auto* bar = new QMenuBar(&w);
  for (int m = 0; m < controls.menus; ++m) {
    QMenu* menu = bar->addMenu(QString::fromStdString("Menu " + std::to_string(m + 1)));
    for (int i = 0; i < 3; ++i) menu->addAction(QString::fromStdString("Item " + std::to_string(i + 1)));
  }
  // Controls in rows of a fixed cell below the menu bar.
  int next = 0;
  auto place = [&](QWidget* c) {
    const int columns = 6, cellW = width / columns, cellH = 40;
    // Fills rows left to right: at width 600 the control with next = 7 goes to x 100, y 70, sized
    // 96 by 36.
    c->setGeometry((next % columns) * cellW, 30 + (next / columns) * cellH, cellW - 4, cellH - 4);
    ++next;
  };
  for (int i = 0; i < controls.canvases; ++i) place(new PaintedArea(&w, &impl_->painted));
  impl_->canvases = controls.canvases;
  for (int i = 0; i < controls.labels; ++i) place(new QLabel(QString::fromStdString("Label " + std::to_string(i)), &w));
  for (int i = 0; i < controls.popupMenus; ++i) {
    auto* popup = new QComboBox(&w);
    popup->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    place(popup);
  }
  for (int i = 0; i < controls.scrollBars; ++i) place(new QScrollBar(Qt::Vertical, &w));
  for (int i = 0; i < controls.checkBoxes; ++i) place(new QCheckBox(QStringLiteral("Check"), &w));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
BareWindow::~BareWindow() = default;

bool BareWindow::ShowAndWaitForPaint(int timeoutMs) {
  impl_->window.show();
  QElapsedTimer clock;
  clock.start();
  // Without canvases, or once all have painted, the loop is skipped and the timeout plays no part.
  while (impl_->painted < impl_->canvases) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // The rest of what showing asked for (the native controls' paints).
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

}  // namespace fw::testing

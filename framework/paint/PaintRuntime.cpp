/*
 * Starts a runtime on a QGuiApplication by handing the base class a table of hooks, and keeps at
 * most one entry of its own on Qt's stack of override cursors, tracked by a flag.
 */
#include "framework/paint/PaintRuntime.h"

#include <QCursor>
#include <QGuiApplication>

#include "framework/core/Platform_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {

bool gCursorOverridden = false;

QCoreApplication* MakeApplication(int& argc, char** argv) { return new QGuiApplication(argc, argv); }

const internal::Platform kPaint = {MakeApplication, internal::ShowOverrideCursor, nullptr, nullptr};

}  // namespace

PaintRuntime::PaintRuntime(int& argc, char** argv) : Runtime(argc, argv, &kPaint) {}

namespace internal {

void ShowOverrideCursor(MouseCursorKind kind) {
  if (!GuiStarted()) return;
  if (kind == MouseCursorKind::Arrow) {
    if (gCursorOverridden) QGuiApplication::restoreOverrideCursor();
    gCursorOverridden = false;
  } else if (gCursorOverridden) {
    // Replaces the entry already there: a second push would outlast the single restore that Arrow
    // does.
    QGuiApplication::changeOverrideCursor(QCursor(CursorShapeOf(kind)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(kind)));
    gCursorOverridden = true;
  }
}

}  // namespace internal
}  // namespace fw

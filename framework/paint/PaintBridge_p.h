#pragma once
// Inside the layer only: the Qt side of pictures, drawing and pointer shapes.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <memory>

#include "framework/core/Application.h"
#include "framework/core/QtBridge_p.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"

class QPainter;

namespace fw {

struct Picture::Impl {
  QImage image;  // Format_ARGB32, opaque unless a mask says otherwise
};

namespace internal {

// A runtime with a screen is up (not Qt Core's alone).
inline bool GuiStarted() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt's shape of one of the layer's mouse cursors.
inline Qt::CursorShape CursorShapeOf(MouseCursorKind k) {
  switch (k) {
    case MouseCursorKind::Arrow: return Qt::ArrowCursor;
    case MouseCursorKind::Watch: return Qt::WaitCursor;
    case MouseCursorKind::IBeam: return Qt::IBeamCursor;
    case MouseCursorKind::Finger: return Qt::PointingHandCursor;
    case MouseCursorKind::HandOpen: return Qt::OpenHandCursor;
    case MouseCursorKind::HandClosed: return Qt::ClosedHandCursor;
    case MouseCursorKind::SplitterEastWest: return Qt::SplitHCursor;
  }
  return Qt::ArrowCursor;
}

// Shows kind over every window of the application; Arrow gives the pointer
// back to the windows (defined with PaintRuntime).
void ShowOverrideCursor(MouseCursorKind kind);

// The picture as it is drawn: its mask applied as alpha.
QImage Composited(const Picture& pic);
// A new picture around an image (converted to ARGB32).
Ref<Picture> PictureFromImage(QImage image);
// Graphics that paint into the picture's image (defined with Graphics).
std::unique_ptr<Graphics> MakePictureGraphics(Picture& pic);
// Graphics that draw with a painter that is active for the graphics' lifetime
// (a canvas being painted); width and height are the painted area.
std::unique_ptr<Graphics> MakePainterGraphics(QPainter& painter, int width, int height);

}  // namespace internal
}  // namespace fw

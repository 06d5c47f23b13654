#pragma once
// Inside the layer only: the Qt side of pictures and drawing.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <memory>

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

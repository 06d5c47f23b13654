#pragma once
// Inside the layer only: the Qt side of the layer's classes.
#include <QImage>
#include <QString>
#include <memory>
#include <string>

#include "framework/Graphics.h"
#include "framework/Picture.h"

namespace fw {

struct Picture::Impl {
  QImage image;  // Format_ARGB32, opaque unless a mask says otherwise
};

namespace internal {

inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline std::string FromQ(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The picture as it is drawn: its mask applied as alpha.
QImage Composited(const Picture& pic);
// A new picture around an image (converted to ARGB32).
Ref<Picture> PictureFromImage(QImage image);
// Graphics that paint into the picture's image (defined with Graphics).
std::unique_ptr<Graphics> MakePictureGraphics(Picture& pic);

}  // namespace internal
}  // namespace fw

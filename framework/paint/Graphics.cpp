#include "framework/paint/Graphics.h"

#include <optional>
#include <string>
#include <unordered_map>

#include <QGuiApplication>
#include <QPalette>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStaticText>
#include <QTextBoundaryFinder>
#include <cstdlib>

#include "framework/paint/Picture.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

struct Graphics::Impl {
  Picture* picture = nullptr;   // drawn into with a painter per call
  QPainter* painter = nullptr;  // or an active painter (a canvas being painted)
  int width = 0, height = 0;
  // The font of the last text call and its metrics: looking a font up is
  // far dearer than drawing a short label, and painters draw many in one face.
  struct FontKey {
    std::string family;
    int size = -1;
    bool bold = false, italic = false, underline = false;
    bool operator==(const FontKey&) const = default;
  };
  FontKey fontKey;
  std::optional<QFont> font;
  std::optional<QFontMetrics> metrics;
};

namespace {

constexpr int kDefaultTextSize = 12;
constexpr int kSmallSystemTextSize = 11;

QColor ToQColor(Color c) { return QColor(Red(c), Green(c), Blue(c)); }

QFont FontOf(const Graphics& g) {
  QFont f = internal::GuiStarted() ? QGuiApplication::font() : QFont();
  if (!g.TextFont.empty() && g.TextFont != "System" && g.TextFont != "SmallSystem") f.setFamily(internal::ToQ(g.TextFont));
  // Size 0 is the face's own size: the small system font is the smaller one.
  const int own = g.TextFont == "SmallSystem" ? kSmallSystemTextSize : kDefaultTextSize;
  f.setPixelSize(g.TextSize > 0 ? g.TextSize : own);
  f.setBold(g.Bold);
  f.setItalic(g.Italic);
  f.setUnderline(g.Underline);
  return f;
}

// The graphics' font and metrics, made again only when the font settings change.
void UpdateFont(const Graphics& g, Graphics::Impl& impl) {
  Graphics::Impl::FontKey key{g.TextFont, g.TextSize, g.Bold, g.Italic, g.Underline};
  if (impl.font && key == impl.fontKey) return;
  impl.fontKey = key;
  impl.font = FontOf(g);
  impl.metrics.emplace(*impl.font);
}

// Runs f with a painter on the target: the canvas's active painter, or one
// opened on the picture just for this call (so the picture's pixels stay free
// for direct access between calls).
template <class F>
void WithPainter(Graphics::Impl& impl, F&& f) {
  if (impl.painter) {
    impl.painter->save();
    impl.painter->setRenderHint(QPainter::Antialiasing, false);
    impl.painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    f(*impl.painter);
    impl.painter->restore();
    return;
  }
  if (!impl.picture) return;
  QImage& img = impl.picture->impl().image;
  if (img.isNull()) return;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  f(p);
}

// The longest prefix of text, cut between characters, that fits in width.
QString FitPrefix(const QString& text, const QFontMetrics& fm, int width) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int best = 0;
  for (int pos = finder.toNextBoundary(); pos > 0; pos = finder.toNextBoundary()) {
    if (fm.horizontalAdvance(text.left(pos)) > width) break;
    best = pos;
  }
  return text.left(best);
}

}  // namespace

Graphics::Graphics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Graphics::~Graphics() = default;

int Graphics::Width() const { return impl_->picture ? impl_->picture->Width() : impl_->width; }
int Graphics::Height() const { return impl_->picture ? impl_->picture->Height() : impl_->height; }

void Graphics::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) { p.fillRect(QRect(x, y, width, height), c); });
}

void Graphics::DrawRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.fillRect(QRect(x, y, width, 1), c);
    p.fillRect(QRect(x, y + height - 1, width, 1), c);
    p.fillRect(QRect(x, y, 1, height), c);
    p.fillRect(QRect(x + width - 1, y, 1, height), c);
  });
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  QColor c = ToQColor(ForeColor);
  if (x1 == x2 || y1 == y2) {
    QRect r = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
    WithPainter(*impl_, [&](QPainter& p) { p.fillRect(r, c); });
    return;
  }
  // Our own stepping so that both end points and every pixel between are exact.
  QPolygon pts;
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    pts << QPoint(x, y);
    if (x == x2 && y == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  WithPainter(*impl_, [&](QPainter& p) {
    QPen pen(c);
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPoints(pts);
  });
}

void Graphics::FillOval(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRect(x, y, width, height));
  });
}

void Graphics::DrawPicture(const Picture& pic, int x, int y) {
  QImage img = pic.HasMask() ? internal::Composited(pic) : pic.impl().image;
  if (img.isNull()) return;
  WithPainter(*impl_, [&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
}

void Graphics::DrawPicture(const Picture& pic, int x, int y, int destWidth, int destHeight, int srcX, int srcY,
                           int srcWidth, int srcHeight) {
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  QImage img = pic.HasMask() ? internal::Composited(pic) : pic.impl().image;
  if (img.isNull()) return;
  QRect dest(x, y, destWidth, destHeight);
  QRect src(srcX, srcY, srcWidth, srcHeight);
  WithPainter(*impl_, [&](QPainter& p) {
    if (dest.size() != src.size()) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(dest, img, src);
  });
}

namespace {

// Laid-out labels, by font, text and fit: painters draw the same names on
// every paint, and shaping a text costs more than drawing it. Emptied when
// it grows past a screenful of labels many times over.
struct ShapedText {
  QStaticText text;
  int natural = 0;
};

std::string TextCacheKey(const Graphics::Impl::FontKey& f, const std::string& text, int width, bool condense) {
  std::string key = f.family;
  key += '\0';
  key += std::to_string(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "") + (f.underline ? "u" : "");
  key += '\0';
  key += std::to_string(width) + (condense ? "c" : "");
  key += '\0';
  key += text;
  return key;
}

const ShapedText& Shaped(const Graphics::Impl& impl, const std::string& text, int width, bool condense) {
  static auto* cache = new std::unordered_map<std::string, ShapedText>;  // GUI thread only
  std::string key = TextCacheKey(impl.fontKey, text, width, condense);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  if (cache->size() > 4096) cache->clear();
  const QFontMetrics& fm = *impl.metrics;
  QString s = internal::ToQ(text);
  ShapedText shaped;
  shaped.natural = fm.horizontalAdvance(s);
  QString shown = s;
  if (width > 0 && shaped.natural > width) shown = condense ? fm.elidedText(s, Qt::ElideRight, width) : FitPrefix(s, fm, width);
  shaped.text.setTextFormat(Qt::PlainText);
  shaped.text.setPerformanceHint(QStaticText::AggressiveCaching);
  shaped.text.setText(shown);
  shaped.text.prepare(QTransform(), *impl.font);
  return cache->emplace(std::move(key), std::move(shaped)).first->second;
}

}  // namespace

void Graphics::DrawString(const std::string& text, int x, int y, int width, bool condense) {
  if (text.empty()) return;
  UpdateFont(*this, *impl_);
  const QFont& font = *impl_->font;
  const int ascent = impl_->metrics->ascent();
  const ShapedText& shaped = Shaped(*impl_, text, width, condense);
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.setFont(font);
    p.setPen(c);
    // A static text stands at its top left corner; ours at its baseline.
    p.drawStaticText(QPoint(x, y - ascent), shaped.text);
  });
}

int Graphics::StringWidth(const std::string& text) {
  if (text.empty()) return 0;
  UpdateFont(*this, *impl_);
  return Shaped(*impl_, text, 0, false).natural;
}

int Graphics::TextHeight() {
  UpdateFont(*this, *impl_);
  return impl_->metrics->height();
}

int Graphics::TextAscent() {
  UpdateFont(*this, *impl_);
  return impl_->metrics->ascent();
}

void Graphics::ClearRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  WithPainter(*impl_, [&](QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(x, y, width, height), QColor(255, 255, 255));
  });
}

void Graphics::DrawOval(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(x + 0.5, y + 0.5, width - 1, height - 1));
  });
}

void Graphics::FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRect(x, y, width, height), arcWidth / 2.0, arcHeight / 2.0);
  });
}

void Graphics::DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  WithPainter(*impl_, [&](QPainter& p) {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    // The pen runs through pixel centres so that the outline stays inside the bounds.
    p.drawRoundedRect(QRectF(x + 0.5, y + 0.5, width - 1, height - 1), arcWidth / 2.0, arcHeight / 2.0);
  });
}

Color Graphics::Pixel(int x, int y) {
  if (!impl_->picture) return 0;
  return impl_->picture->RGBSurface().Pixel(x, y);
}

void Graphics::SetPixel(int x, int y, Color c) {
  if (impl_->picture) {
    impl_->picture->RGBSurface().SetPixel(x, y, c);
    return;
  }
  QColor qc = ToQColor(c);
  WithPainter(*impl_, [&](QPainter& p) { p.fillRect(QRect(x, y, 1, 1), qc); });
}

Color FillColor() {
  if (!internal::GuiStarted()) return RGB(237, 237, 237);
  QColor c = QGuiApplication::palette().color(QPalette::Window);
  return RGB(c.red(), c.green(), c.blue());
}

Color DisabledTextColor() {
  if (!internal::GuiStarted()) return RGB(128, 128, 128);
  QColor c = QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  return RGB(c.red(), c.green(), c.blue());
}

namespace internal {

std::unique_ptr<Graphics> MakePictureGraphics(Picture& pic) {
  auto impl = std::make_unique<Graphics::Impl>();
  impl->picture = &pic;
  return std::make_unique<Graphics>(std::move(impl));
}

std::unique_ptr<Graphics> MakePainterGraphics(QPainter& painter, int width, int height) {
  auto impl = std::make_unique<Graphics::Impl>();
  impl->painter = &painter;
  impl->width = width;
  impl->height = height;
  return std::make_unique<Graphics>(std::move(impl));
}

}  // namespace internal
}  // namespace fw

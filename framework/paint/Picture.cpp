/*
 * Holds pictures as ARGB32 images, each with an optional mask picture beside it. Pixel code casts
 * rows to 32-bit words, so images come in through NewImage or PictureFromImage, which settle that
 * format. Scaled and Cropped carry the mask along as a picture, while Copy and SaveAsPNG fold it
 * into alpha through Composited. QImage copies share pixels until one is written, and cropping and
 * compositing rely on that.
 */
#include "framework/paint/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/core/FolderItem.h"
#include "framework/paint/PictureAllocator_p.h"
#include "framework/paint/PictureScaler_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

using internal::NewImage;

Picture::Picture(int width, int height, int /*depth*/) : impl_(std::make_unique<Impl>()), surface_(*this) {
  impl_->image = NewImage(width, height, true);
}

Picture::Picture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)), surface_(*this) {}

Picture::~Picture() = default;

int Picture::Width() const { return impl_->image.width(); }
int Picture::Height() const { return impl_->image.height(); }

fw::Graphics& Picture::Graphics() {
  // Made once and kept, so the reference is good only while this picture lives.
  if (!graphics_) graphics_ = internal::MakePictureGraphics(*this);
  return *graphics_;
}

Ref<Picture> Picture::Mask() {
  if (!mask_) {
    QImage black = NewImage(Width(), Height(), false);
    // NewImage left these pixels unset, so the fill must come before the mask is read.
    black.fill(0xFF000000u);
    mask_ = internal::PictureFromImage(std::move(black));
  }
  return mask_;
}

Ref<Picture> Picture::Scaled(int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  QImage out = internal::Resampled(impl_->image, width, height);
  if (out.isNull()) return nullptr;
  auto p = internal::PictureFromImage(std::move(out));
  if (mask_) p->mask_ = mask_->Scaled(width, height);
  return p;
}

bool Picture::ScaleInto(Picture& target, int left, int top, int width, int height) const {
  // Subtracting from the target's size avoids the overflow that left + width could have: 50 wide
  // in a target of 200 allows left up to 150.
  if (width <= 0 || height <= 0 || left < 0 || top < 0 || left > target.Width() - width ||
      top > target.Height() - height || Width() <= 0 || Height() <= 0)
    return false;
  QImage& dst = target.impl_->image;
  const ptrdiff_t stride = dst.bytesPerLine() / 4;
  uint32_t* at = reinterpret_cast<uint32_t*>(dst.bits()) + ptrdiff_t(top) * stride + left;
  // A false return may come after some rows were written; the copy below covers the whole
  // rectangle again.
  if (internal::ResampleInto(impl_->image, width, height, at, stride)) return true;
  // What only a new image gives (a picture that is not opaque, say): made, then copied in.
  const QImage scaled = internal::Resampled(impl_->image, width, height).convertToFormat(QImage::Format_ARGB32);
  // A failed scaling gives a null image of width 0, so this test catches it too.
  if (scaled.width() != width || scaled.height() != height) return false;
  for (int y = 0; y < height; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(scaled.constScanLine(y)), width, at + ptrdiff_t(y) * stride);
  return true;
}

Ref<Picture> Picture::Cropped(int left, int top, int width, int height) const {
  // A rectangle from -10 and 30 wide keeps columns 0 to 19.
  QRect r = QRect(left, top, width, height).intersected(impl_->image.rect());
  if (r.isEmpty()) return nullptr;
  const QImage& src = impl_->image;
  QImage cut;
  if (src.format() == QImage::Format_ARGB32) {
    // A read-only view of this picture's pixels: a decoder cuts a frame and
    // drops it, so the rows are copied only if either side is written to.
    auto* keep = new QImage(src);  // holds the pixels; a write to this picture now copies them first
    // The view keeps the source's row length, so each step down skips the pixels outside the cut.
    // Its cleanup function deletes keep when the last image sharing the view goes.
    cut = QImage(keep->constScanLine(r.top()) + size_t(r.left()) * 4, r.width(), r.height(), keep->bytesPerLine(),
                 QImage::Format_ARGB32, [](void* kept) { delete static_cast<QImage*>(kept); }, keep);
    if (cut.isNull()) {
      // A null image never took keep over, so its cleanup will not run.
      delete keep;
      return nullptr;
    }
  } else {
    cut = src.copy(r);
  }
  auto p = internal::PictureFromImage(std::move(cut));
  // Takes the unclipped rectangle: the mask has the picture's size and clips it alike.
  if (mask_) p->mask_ = mask_->Cropped(left, top, width, height);
  return p;
}

Ref<Picture> Picture::Copy() const { return internal::PictureFromImage(internal::Composited(*this)); }

Ref<Picture> Picture::Open(const FolderItem& file) {
  // The reader opens by name: a pipe or a device there would block it or never end.
  if (!file.IsFile()) return nullptr;
  QImageReader reader(internal::ToQ(file.NativePath()));
  // A PNG file (each of the program's own pictures) goes to the built-in
  // reader at once: finding its type would load every image plug-in first.
  static constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
  // Peeking leaves the position at the start for the reader. A file shorter than 8 bytes compares
  // unequal and is detected as usual.
  if (QIODevice* device = reader.device(); device && device->open(QIODevice::ReadOnly) &&
                                            device->peek(8) == QByteArray(kPngSignature, 8)) {
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
  }
  QImage img = reader.read();
  if (img.isNull()) return nullptr;
  return internal::PictureFromImage(std::move(img));
}

void Picture::PrepareReaders() {
  // A reader asked about bytes of no known kind asks every plug-in.
  QByteArray none(16, '\0');
  QBuffer buffer(&none);
  QImageReader reader(&buffer);
  (void)reader.canRead();
}

Ref<Picture> Picture::FromEncoded(const std::string& bytes) {
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return nullptr;
  return internal::PictureFromImage(std::move(img));
}

bool Picture::SaveAsPNG(const FolderItem& file) const {
  return internal::Composited(*this).save(internal::ToQ(file.NativePath()), "PNG");
}

// --- RGBSurface -------------------------------------------------------------

Color RGBSurface::Pixel(int x, int y) const {
  const QImage& img = owner_.impl().image;
  // Outside the picture reads as 0, which is also what a black pixel gives.
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x] & 0xFFFFFFu;
}

void RGBSurface::SetPixel(int x, int y, Color c) {
  QImage& img = owner_.impl().image;
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
  // The pixel becomes opaque, whatever alpha it had.
  reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = 0xFF000000u | (c & 0xFFFFFFu);
}

// Unlike Pixel, neither form checks y. This one first separates shared pixels, so a row pointer
// taken earlier may no longer point into this picture.
uint32_t* RGBSurface::Row(int y) { return reinterpret_cast<uint32_t*>(owner_.impl().image.scanLine(y)); }
const uint32_t* RGBSurface::Row(int y) const { return reinterpret_cast<const uint32_t*>(owner_.impl().image.constScanLine(y)); }

void RGBSurface::Transform(const uint8_t red[256], const uint8_t green[256], const uint8_t blue[256]) {
  QImage& img = owner_.impl().image;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      uint32_t v = row[x];
      // Alpha stays: 0x80102030 looks up red[0x10], green[0x20] and blue[0x30] under 0x80.
      row[x] = (v & 0xFF000000u) | (uint32_t(red[(v >> 16) & 0xFF]) << 16) | (uint32_t(green[(v >> 8) & 0xFF]) << 8) | blue[v & 0xFF];
    }
  }
}

// --- internal ---------------------------------------------------------------

namespace internal {

// A null image gives a picture of size 0, not nil, so callers that want nil test beforehand.
Ref<Picture> PictureFromImage(QImage image) {
  auto impl = std::make_unique<Picture::Impl>();
  impl->image = image.format() == QImage::Format_ARGB32 ? std::move(image) : image.convertToFormat(QImage::Format_ARGB32);
  // make_shared cannot reach Picture's protected constructor; this derived type can.
  struct Access : Picture {
    explicit Access(std::unique_ptr<Impl> i) : Picture(std::move(i)) {}
  };
  return std::make_shared<Access>(std::move(impl));
}

QImage Composited(const Picture& pic) {
  QImage out = pic.impl().image;
  if (!pic.HasMask()) return out;
  // Mask black is opaque, white transparent, grey in between.
  const QImage& m = const_cast<Picture&>(pic).Mask()->impl().image;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
    const uint32_t* mrow = y < m.height() ? reinterpret_cast<const uint32_t*>(m.constScanLine(y)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      // Pixels beyond the mask count as black and keep their alpha.
      uint32_t grey = 0;
      if (mrow && x < m.width()) grey = static_cast<uint32_t>(qGray(mrow[x]));
      // The picture's own alpha is scaled, not replaced: alpha 128 under grey 127 gives 128 * 128
      // / 255 = 64.
      uint32_t alpha = ((row[x] >> 24) * (255u - grey)) / 255u;
      row[x] = (alpha << 24) | (row[x] & 0xFFFFFFu);
    }
  }
  return out;
}

}  // namespace internal
}  // namespace fw

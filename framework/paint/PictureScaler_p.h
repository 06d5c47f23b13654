#pragma once
// Inside the layer only: the smooth scale behind Picture::Scaled.
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace fw::internal {

// src resampled to exactly width x height: the exact area average where it
// shrinks, linear between pixel centres where it grows, each axis on its
// own; colours are averaged with alpha applied when a pixel that matters is
// not opaque. src itself when the size is the same; null when src is empty
// or memory runs out. The kernels follow fw::Simd() at each call and all
// give the same pixels. Sizes and formats it does not handle go to Qt.
QImage Resampled(const QImage& src, int width, int height);
// The same pixels written straight into dst, rows dstStride words apart,
// without a new image; false when only Resampled can give them (a size or
// format it does not handle, a pixel that is not opaque), when what dst
// holds is undefined.
bool ResampleInto(const QImage& src, int width, int height, uint32_t* dst, ptrdiff_t dstStride);

}  // namespace fw::internal

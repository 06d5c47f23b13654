#pragma once
// Inside the layer only: pixel memory for pictures.
#include <QImage>

namespace fw::internal {

// A new ARGB32 image, white and opaque or, when white is false, its pixels
// left unset for a caller that writes every one; null when out of memory.
// A size below zero counts as zero. Large images take their memory from a
// small pool of buffers that recent images gave back.
QImage NewImage(int width, int height, bool white);
// The same for one of many small pictures made together, its pixels left
// unset: they are packed side by side into shared blocks of huge pages,
// each block given back when the last of its pictures goes. A picture too
// large for a block, or no memory for one, gets an image of its own.
QImage NewPackedImage(int width, int height);

}  // namespace fw::internal

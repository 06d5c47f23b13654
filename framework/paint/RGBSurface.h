#pragma once
// Pixel access of a Picture. Pixels are stored as 0xAARRGGBB words.
#include <cstdint>

#include "framework/paint/Color.h"

namespace fw {

class Picture;

class RGBSurface {
 public:
  explicit RGBSurface(Picture& owner) : owner_(owner) {}

  // Opaque colour at (x, y); outside the picture reads black and writes nothing.
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

  // Row y of the picture as ARGB words, Width() of them; for bulk writers
  // that have checked their bounds. Opaque pixels have alpha 0xFF.
  uint32_t* Row(int y);
  const uint32_t* Row(int y) const;

  // Maps every pixel through a 256-entry table per channel.
  void Transform(const uint8_t red[256], const uint8_t green[256], const uint8_t blue[256]);

 private:
  Picture& owner_;
};

}  // namespace fw

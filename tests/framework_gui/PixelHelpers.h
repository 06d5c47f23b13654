/*
 * Builds uniform pictures and examines drawn ones pixel by pixel, with the caller's predicate
 * deciding which colours count.
 */
#pragma once
// Small helpers for reading drawn pixels back.
#include <functional>

#include "framework/paint/Color.h"
#include "framework/paint/Picture.h"

namespace pixeltest {

inline fw::Ref<fw::Picture> Filled(int w, int h, fw::Color c) {
  auto p = std::make_shared<fw::Picture>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->RGBSurface().SetPixel(x, y, c);
  return p;
}

inline int Count(const fw::Picture& p, const std::function<bool(fw::Color)>& match) {
  int n = 0;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      if (match(p.RGBSurface().Pixel(x, y))) ++n;
  return n;
}

// Each channel must be below 128, so a strong blue such as (0, 0, 200) is not dark.
inline bool Dark(fw::Color c) { return fw::Red(c) < 128 && fw::Green(c) < 128 && fw::Blue(c) < 128; }

struct Box {
  // Starts inside out, so the first match sets all four edges; without one, right stays -1 and
  // Empty() holds.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < 0; }
};

// Matches at (2, 1) and (5, 3) give 2, 1, 5, 3: a width of 5 - 2 + 1 = 4.
inline Box Bounds(const fw::Picture& p, const std::function<bool(fw::Color)>& match) {
  Box b;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      if (match(p.RGBSurface().Pixel(x, y))) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

}  // namespace pixeltest

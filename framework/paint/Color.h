#pragma once
// Colours are 24-bit values: red in bits 16-23, green 8-15, blue 0-7.
#include <cstdint>

namespace fw {

using Color = uint32_t;

constexpr Color RGB(int r, int g, int b) {
  return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}
constexpr int Red(Color c) { return (c >> 16) & 0xFF; }
constexpr int Green(Color c) { return (c >> 8) & 0xFF; }
constexpr int Blue(Color c) { return c & 0xFF; }

}  // namespace fw

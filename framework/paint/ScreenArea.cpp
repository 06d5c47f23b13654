/*
 * Reads a screen's usable rectangle from Qt and tests a window frame against a list of such
 * rectangles; the test uses only its arguments, so it needs no running application.
 */
#include "framework/paint/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace fw {

ScreenArea AvailableScreenArea(int i) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  auto screens = QGuiApplication::screens();
  if (i < 0 || i >= screens.size()) return {};
  QRect r = screens[i]->availableGeometry();
  return {r.left(), r.top(), r.width(), r.height()};
}

bool FrameFitsScreens(int left, int top, int width, int height, const std::vector<ScreenArea>& areas) {
  for (const ScreenArea& a : areas) {
    if (width > a.width || height > a.height) continue;
    // 64-bit: stored values reach 32767 and areas may lie far out.
    int64_t bottom = int64_t{a.top} + a.height;
    if (top < a.top || int64_t{top} + kWindowGrabSize > bottom) continue;
    // Width shared by both spans, negative when they lie apart: left -150 and width 200 against an
    // area from 0 share 50, too little.
    int64_t across = std::min<int64_t>(int64_t{left} + width, int64_t{a.left} + a.width) - std::max(left, a.left);
    // A frame narrower than the grab size must lie wholly on the area across.
    if (across >= std::min(kWindowGrabSize, width)) return true;
  }
  return false;
}

}  // namespace fw

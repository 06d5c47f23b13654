#pragma once
// The screens' usable areas, and whether a window frame can be reached on them.
#include <vector>

namespace fw {

// The part of a screen windows may use (without panels and docks), in the
// coordinates of window frames.
struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
};

// Screen i's area, 0-based as Window::ScreenCount counts; empty outside.
ScreenArea AvailableScreenArea(int i);

// How much of a window must lie on a screen, across and below its top edge,
// for the user to see its title bar and grab it.
constexpr int kWindowGrabSize = 100;

// Whether a window frame (Left, Top, Width, Height) fits one of the areas:
// no larger than the area, its top edge on the area at least
// kWindowGrabSize above the area's bottom, and at least kWindowGrabSize
// pixels of its width on the area.
bool FrameFitsScreens(int left, int top, int width, int height, const std::vector<ScreenArea>& areas);

}  // namespace fw

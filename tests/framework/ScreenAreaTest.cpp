/*
 * Checks the decision whether a window frame can be kept at its position on a given set of
 * screens. Each table row holds a frame, the screens and the expected answer, with pairs of rows
 * one pixel apart at the limits. Screens may have negative coordinates.
 */
#include "framework/paint/ScreenArea.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame is kept only where the user can see its title bar and grab it.
TEST(ScreenAreaTest, FrameFitsOnlyWhereItsTitleBarCanBeGrabbed) {
  const fw::ScreenArea main{0, 0, 1920, 1080};
  const fw::ScreenArea right{1920, 0, 1280, 1024};
  const fw::ScreenArea aboveLeft{-1280, -200, 1280, 1024};
  const std::vector<fw::ScreenArea> none, one{main}, three{main, right, aboveLeft};
  struct Case {
    const char* what;
    int left, top, width, height;
    // A reference, so the lists must be declared before the table and outlive it.
    const std::vector<fw::ScreenArea>& screens;
    bool fits;
  };
  // On the 1920 x 1080 screen a left of 1820 leaves 1920 - 1820 = 100 pixels in view and fits,
  // while 1821 leaves 99 and does not. At the other edge -700 + 800 = 100 fits as well.
  const Case cases[] = {
      {"well inside", 100, 80, 800, 600, one, true},
      {"the whole area", 0, 0, 1920, 1080, one, true},
      {"one pixel wider than the area", 0, 0, 1921, 1080, one, false},
      {"one pixel taller than the area", 0, 0, 1920, 1081, one, false},
      {"32767 x 32767", 0, 0, 32767, 32767, three, false},
      {"far to the left", -5000, 80, 800, 600, three, false},
      {"far to the right", 32000, 80, 800, 600, three, false},
      {"top below every screen", 100, 2000, 800, 600, three, false},
      {"top above the only screen", 100, -50, 800, 600, one, false},
      {"on a screen above and left", -1000, -100, 800, 600, three, true},
      {"across two screens", 1800, 100, 800, 600, three, true},
      {"larger than the screen its top is on", 2000, 100, 1500, 600, three, false},
      {"100 px left on the right edge", 1820, 100, 800, 600, one, true},
      {"99 px left on the right edge", 1821, 100, 800, 600, one, false},
      {"100 px left on the left edge", -700, 100, 800, 600, one, true},
      {"99 px left on the left edge", -701, 100, 800, 600, one, false},
      {"top 100 px above the bottom", 100, 980, 800, 600, one, true},
      {"top 99 px above the bottom", 100, 981, 800, 600, one, false},
      {"no screens", 0, 0, 800, 600, none, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fw::FrameFitsScreens(c.left, c.top, c.width, c.height, c.screens), c.fits) << c.what;
}

}  // namespace

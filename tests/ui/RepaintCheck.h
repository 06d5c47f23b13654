#pragma once
// The check every window test can make after any of the user's steps: the
// screen shows exactly what a full erase and repaint of the window shows.
// On a difference the two pictures and one of the differing pixels are saved
// as test-output/repaint/<name>-screen.png, -repaint.png and -diff.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

inline ::testing::AssertionResult LooksAsAfterFullRepaint(fw::Window& w, const std::string& name) {
  // Repaints asked for with update() land first, as on screen.
  fw::Thread::Sleep(30);
  auto screen = fw::testing::ScreenShot(w);
  auto fresh = fw::testing::RepaintedShot(w);
  if (!screen || !fresh) return ::testing::AssertionFailure() << name << ": the window is not shown";
  if (screen->Width() != fresh->Width() || screen->Height() != fresh->Height())
    return ::testing::AssertionFailure() << name << ": sizes differ";
  auto diff = std::make_shared<fw::Picture>(screen->Width(), screen->Height());
  const fw::RGBSurface& a = screen->RGBSurface();
  const fw::RGBSurface& b = fresh->RGBSurface();
  fw::RGBSurface& d = diff->RGBSurface();
  int count = 0, left = screen->Width(), top = screen->Height(), right = -1, bottom = -1;
  for (int y = 0; y < screen->Height(); ++y)
    for (int x = 0; x < screen->Width(); ++x) {
      const bool same = a.Pixel(x, y) == b.Pixel(x, y);
      d.SetPixel(x, y, same ? fw::RGB(255, 255, 255) : fw::RGB(255, 0, 0));
      if (same) continue;
      ++count;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  if (count == 0) return ::testing::AssertionSuccess();
  const std::string dir = std::string(KESTROVA_TEST_OUTPUT) + "/repaint";
  std::filesystem::create_directories(dir);
  screen->SaveAsPNG(fw::FolderItem(dir + "/" + name + "-screen.png"));
  fresh->SaveAsPNG(fw::FolderItem(dir + "/" + name + "-repaint.png"));
  diff->SaveAsPNG(fw::FolderItem(dir + "/" + name + "-diff.png"));
  return ::testing::AssertionFailure() << name << ": " << count << " pixels differ from a full repaint, within ("
                                       << left << ", " << top << ") to (" << right << ", " << bottom << ")";
}

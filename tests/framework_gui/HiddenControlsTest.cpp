// Controls set while their window is hidden, then shown, stepped on screen,
// hidden and stepped again: what they report follows every change.
#include <gtest/gtest.h>

#include "framework/widgets/Label.h"
#include "framework/widgets/ProgressBar.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"

namespace {

TEST(HiddenControls, BarAndLabelKeepEveryChangeAcrossShowAndHide) {
  fw::Window win;
  win.SetWidth(400);
  win.SetHeight(100);
  fw::ProgressBar bar(win, 10, 10, 353, 18);
  fw::Label text(win, 10, 40, 300, 20, "Idle");

  // Hidden: a load's worth of steps.
  bar.SetMaximum(10000);
  for (int v = 1; v <= 10000; ++v) bar.SetValue(v);
  text.SetText("Reading Images...");
  text.SetText("Reading Images...");
  EXPECT_EQ(bar.Value(), 10000);
  EXPECT_EQ(text.Text(), "Reading Images...");

  win.Open();
  fw::Thread::Sleep(0);
  EXPECT_EQ(bar.Value(), 10000);
  bar.SetMaximum(5);
  bar.SetValue(2);
  bar.SetValue(2);
  text.SetText("Part 2 of 3");
  fw::Thread::Sleep(0);
  EXPECT_EQ(bar.Maximum(), 5);
  EXPECT_EQ(bar.Value(), 2);
  EXPECT_EQ(text.Text(), "Part 2 of 3");

  bar.SetVisible(false);
  bar.SetValue(4);
  bar.SetVisible(true);
  fw::Thread::Sleep(0);
  EXPECT_EQ(bar.Value(), 4);
  win.Close();
  fw::Thread::Sleep(0);
  bar.SetMaximum(0);
  EXPECT_EQ(bar.Maximum(), 0);
}

}  // namespace

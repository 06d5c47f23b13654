// The progress sheet: its layout, its fresh state and its Cancel button.
#include "ui/ProgressWindowMain.h"

#include <gtest/gtest.h>

#include "framework/core/Thread.h"
#include "library/Module1.h"

namespace {

// CancelList is global and Instance() hands out one shared sheet, so both outlive a test. The flag
// is cleared before and after each test, and a sheet still open is closed.
class ProgressSheet : public ::testing::Test {
 protected:
  void SetUp() override { Module1::CancelList = false; }
  void TearDown() override {
    // Exists() is asked first because Instance() makes a sheet when there is none.
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    fw::Thread::Sleep(0);
    Module1::CancelList = false;
  }
};

TEST_F(ProgressSheet, FreshSheetShowsIdleAndAnEmptyBar) {
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  EXPECT_EQ(sheet.Title(), "Progress Status");
  EXPECT_EQ(sheet.Frame(), fw::WindowFrame::Sheet);
  EXPECT_EQ(sheet.Width(), 507);
  EXPECT_EQ(sheet.Height(), 109);
  EXPECT_EQ(sheet.StatusText1.Text(), "Idle");
  EXPECT_EQ(sheet.StatusText2.Text(), "Idle");
  EXPECT_EQ(sheet.ProgressBar1.Value(), 0);
  EXPECT_EQ(sheet.ProgressBar1.Maximum(), 100);
  EXPECT_EQ(sheet.CancelButton.Caption(), "Cancel");
  EXPECT_FALSE(sheet.CancelButton.Default);
  EXPECT_FALSE(sheet.CancelButton.Cancel);
  // Controls in creation order, which is also the tab order.
  ASSERT_EQ(sheet.Controls().size(), 4u);
  EXPECT_EQ(sheet.Controls()[0], &sheet.StatusText1);
  EXPECT_EQ(sheet.Controls()[1], &sheet.ProgressBar1);
  EXPECT_EQ(sheet.Controls()[2], &sheet.CancelButton);
  EXPECT_EQ(sheet.Controls()[3], &sheet.StatusText2);
  EXPECT_EQ(sheet.CancelButton.Left(), 409);
  EXPECT_EQ(sheet.ProgressBar1.Top(), 46);
}

TEST_F(ProgressSheet, CancelOnlyRaisesTheFlag) {
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  sheet.StatusText1.SetText("Reading Images...");
  sheet.CancelButton.Push();
  EXPECT_TRUE(Module1::CancelList);
  // The second push shows that the button sets the flag and does not toggle it.
  sheet.CancelButton.Push();
  EXPECT_TRUE(Module1::CancelList);
  EXPECT_TRUE(ProgressWindowMain::Exists());
  EXPECT_EQ(sheet.StatusText1.Text(), "Reading Images...");
}

TEST_F(ProgressSheet, ClosedSheetComesBackFresh) {
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  sheet.StatusText1.SetText("Loading Thumbnails...");
  sheet.StatusText2.SetText("Part 3 of 3");
  sheet.ProgressBar1.SetMaximum(7);
  sheet.ProgressBar1.SetValue(5);
  sheet.Close();
  // The old sheet is given up before Instance() is asked again. The reference `sheet` must not be
  // used from here on.
  fw::Thread::Sleep(0);

  ProgressWindowMain& fresh = ProgressWindowMain::Instance();
  EXPECT_EQ(fresh.StatusText1.Text(), "Idle");
  EXPECT_EQ(fresh.StatusText2.Text(), "Idle");
  EXPECT_EQ(fresh.ProgressBar1.Maximum(), 100);
  EXPECT_EQ(fresh.ProgressBar1.Value(), 0);
}

TEST_F(ProgressSheet, MoveBarRedrawsOnlyWhenTheFillChanges) {
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  sheet.ProgressBar1.SetMaximum(10000);
  // 353 pixels for 10000 steps: the first 28 steps fill no pixel.
  sheet.MoveBar(1);
  EXPECT_EQ(sheet.ProgressBar1.Value(), 0);
  // The fill is 353 * value / 10000 in whole pixels: 28 gives 9884 / 10000, still 0, and 29 gives
  // 10237 / 10000, the first pixel. A call that leaves the fill as it was also leaves Value() as
  // it was.
  sheet.MoveBar(28);
  EXPECT_EQ(sheet.ProgressBar1.Value(), 0);
  sheet.MoveBar(29);
  EXPECT_EQ(sheet.ProgressBar1.Value(), 29);
  sheet.MoveBar(10000);
  EXPECT_EQ(sheet.ProgressBar1.Value(), 10000);
  // With 5 steps each one is about 70 pixels wide, so no call may be skipped. The bar was full
  // before, so MoveBar(1) also has to take it back down.
  sheet.ProgressBar1.SetMaximum(5);
  for (int v = 1; v <= 5; ++v) {
    sheet.MoveBar(v);
    EXPECT_EQ(sheet.ProgressBar1.Value(), v);
  }
}

}  // namespace

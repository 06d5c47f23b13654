// The eject notice for an iPhone or iPod touch: a sheet with its two texts,
// the icon and OK, which (or Return) closes it without touching the device.
#include "ui/iPhoneEjectWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/PictureResources.h"

namespace {

class Parent : public fw::Window {
 public:
  Parent() {
    SetTitle("Kestrova Photo");
    SetWidth(800);
    SetHeight(600);
  }
};

class iPhoneEjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    // No art here: the pictures are cached for the whole process, and their
    // own suite starts without them.
    appDir_ = fixtures::MakeTempFolder("kp-eject");
    env_.Set("KESTROVA_APP_DIR", appDir_);
    parent_.Show();
  }
  void TearDown() override {
    if (iPhoneEjectWindow::Exists()) iPhoneEjectWindow::Instance().Close();
    parent_.Close();
    fw::Thread::Sleep(0);
    Module1::ResetToStartValues();
    fixtures::RemoveTree(appDir_);
  }

  // The sheet as the Eject button shows it.
  iPhoneEjectWindow& Show() {
    iPhoneEjectWindow& w = iPhoneEjectWindow::Instance();
    w.ShowModalWithin(parent_);
    fw::Thread::Sleep(1);
    return w;
  }

  Parent parent_;
  ScopedEnv env_;
  std::string appDir_;
};

TEST_F(iPhoneEjectWindowTest, IsASheetWithItsTextsAndOKButton) {
  iPhoneEjectWindow& w = Show();
  EXPECT_TRUE(w.IsOpen());
  EXPECT_EQ(w.Title(), "Eject");
  EXPECT_EQ(w.Frame(), fw::WindowFrame::Sheet);
  EXPECT_EQ(w.Width(), 523);
  EXPECT_EQ(w.Height(), 136);
  EXPECT_FALSE(w.Resizeable());
  EXPECT_FALSE(w.MaximizeButton());
  EXPECT_FALSE(fw::testing::HasCloseBox(w));

  const std::vector<fw::Control*> order = {&w.StaticText1, &w.StaticText2, &w.OKButton, &w.Canvas1};
  EXPECT_EQ(w.Controls(), order);
  EXPECT_EQ(w.StaticText1.Text(),
            "To eject an iPhone or iPod touch just disconnect the device when all operations are complete.");
  EXPECT_EQ(w.StaticText2.Text(), "Ejecting an iPhone or iPod touch");
  EXPECT_EQ(fw::testing::ShownText(w.StaticText2), "Ejecting an iPhone or iPod touch");
  EXPECT_EQ(w.OKButton.Caption(), "OK");
  EXPECT_TRUE(w.OKButton.Default);
  EXPECT_FALSE(w.OKButton.Cancel);

  // Where each sits; the open step makes the button 20 high, in place.
  const struct {
    fw::Control* c;
    int left, top, width, height;
  } places[] = {
      {&w.StaticText1, 126, 35, 379, 39},
      {&w.StaticText2, 126, 11, 271, 20},
      {&w.OKButton, 423, 94, 80, 20},
      {&w.Canvas1, 14, 20, 96, 96},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.left);
    EXPECT_EQ(p.c->Left(), p.left);
    EXPECT_EQ(p.c->Top(), p.top);
    EXPECT_EQ(p.c->Width(), p.width);
    EXPECT_EQ(p.c->Height(), p.height);
  }
  EXPECT_TRUE(w.StaticText1.LockLeft && w.StaticText1.LockRight);
  EXPECT_FALSE(w.StaticText1.LockTop || w.StaticText1.LockBottom);
  EXPECT_FALSE(w.StaticText2.LockLeft || w.StaticText2.LockTop || w.StaticText2.LockRight || w.StaticText2.LockBottom);
  EXPECT_TRUE(w.OKButton.LockRight && w.OKButton.LockBottom);
  EXPECT_FALSE(w.OKButton.LockLeft || w.OKButton.LockTop);
  EXPECT_FALSE(w.Canvas1.TakesFocus());
  EXPECT_TRUE(w.Canvas1.EraseBackground);

  auto shot = fw::testing::ScreenShot(w);
  ASSERT_TRUE(shot);
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/eject.png")));
}

TEST_F(iPhoneEjectWindowTest, TheIconIsDrawnOnlyWhenTheArtIsThere) {
  iPhoneEjectWindow& w = Show();
  auto canvas = w.Canvas1.Grab();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->Width(), 96);
  EXPECT_EQ(canvas->Height(), 96);
  bool uniform = true;
  const fw::Color first = canvas->RGBSurface().Pixel(0, 0);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) uniform = uniform && canvas->RGBSurface().Pixel(x, y) == first;
  // Another test of this process may have had the art loaded: then it shows.
  EXPECT_EQ(uniform, iconback() == nullptr);
  // Covered and shown again, it paints the same.
  w.Refresh();
  fw::Thread::Sleep(1);
  auto again = w.Canvas1.Grab();
  ASSERT_TRUE(again);
  for (int y = 0; y < 96; y += 7)
    for (int x = 0; x < 96; x += 7) EXPECT_EQ(again->RGBSurface().Pixel(x, y), canvas->RGBSurface().Pixel(x, y));
}

TEST_F(iPhoneEjectWindowTest, OKOrReturnClosesItAndNothingElseChanges) {
  const struct {
    const char* how;
    void (*press)(iPhoneEjectWindow&);
  } ways[] = {
      {"OK", [](iPhoneEjectWindow& w) { w.OKButton.Push(); }},
      {"Return", [](iPhoneEjectWindow& w) { fw::testing::KeyDown(w, "\r"); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    Module1::MobileDeviceFound = true;
    MobileDevice::connected = false;
    Module1::iPodFound = false;
    iPhoneEjectWindow& w = Show();
    fw::testing::Activate(w);
    fw::testing::KeyDown(w, "\x1b");  // OK is no cancel button
    fw::Thread::Sleep(1);
    ASSERT_TRUE(iPhoneEjectWindow::Exists());
    EXPECT_TRUE(w.IsOpen());
    way.press(w);
    fw::Thread::Sleep(1);
    EXPECT_FALSE(iPhoneEjectWindow::Exists());
    EXPECT_TRUE(parent_.IsOpen());
    EXPECT_TRUE(Module1::MobileDeviceFound);
    EXPECT_FALSE(MobileDevice::connected);
    EXPECT_FALSE(Module1::iPodFound);
  }
  // The next Eject makes a new one.
  EXPECT_TRUE(Show().IsOpen());
}

}  // namespace

// The no-device dialog: its layout, the countdown, and what each way of
// closing it does to the main window's device search.
#include "ui/NoiPodFoundWindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceWindows.h"
#include "device/iPodSearch.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/Label.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/DeviceWindowsOfUI.h"
#include "ui/MainWindow.h"

namespace {

class NoiPodFoundWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    // The main window reads and writes its preferences: keep them out of the user's.
    config = fixtures::MakeTempFolder("kp-noipod");
    env.Set("XDG_CONFIG_HOME", config);
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    Module1::NoiPodFoundWindowIsOpen = true;
  }
  void TearDown() override {
    if (NoiPodFoundWindow::Exists()) NoiPodFoundWindow::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    Module1::ResetToStartValues();
  }
  ScopedEnv env;
  std::string config;
};

TEST_F(NoiPodFoundWindowTest, LayoutAndButtons) {
  NoiPodFoundWindow& w = NoiPodFoundWindow::Instance();
  EXPECT_EQ(w.Title(), "No iPod Found");
  EXPECT_EQ(w.Width(), 389);
  EXPECT_EQ(w.Height(), 121);
  EXPECT_EQ(w.Frame(), fw::WindowFrame::MovableModal);
  EXPECT_FALSE(w.Resizeable());
  EXPECT_FALSE(fw::testing::HasCloseBox(w));
  ASSERT_EQ(w.Controls().size(), 5u);
  EXPECT_EQ(w.Controls()[2], &w.CancelButton);
  EXPECT_EQ(w.OKButton.Caption(), "Search Again");
  EXPECT_TRUE(w.OKButton.Default);
  EXPECT_FALSE(w.CancelButton.Default || w.CancelButton.Cancel);
  EXPECT_EQ(w.Timer1.Mode(), fw::Timer::ModeMultiple);
  EXPECT_EQ(w.Timer1.Period(), 1000);
  EXPECT_EQ(w.SearchCount, 10);
  EXPECT_EQ(w.SearchAgainText.Text(), "Search Again in ...");
  // The user cannot close it; Escape does not press Cancel.
  fw::testing::UserCloses(w);
  fw::testing::Activate(w);
  fw::testing::KeyDown(w, "\x1b");
  fw::Thread::Sleep(1);
  EXPECT_TRUE(NoiPodFoundWindow::Exists());
  EXPECT_TRUE(Module1::NoiPodFoundWindowIsOpen);
  // Return presses Search Again.
  fw::testing::KeyDown(w, "\r");
  fw::Thread::Sleep(1);
  EXPECT_FALSE(NoiPodFoundWindow::Exists());
  EXPECT_FALSE(Module1::NoiPodFoundWindowIsOpen);
  EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode(), fw::Timer::ModeMultiple);
}

TEST_F(NoiPodFoundWindowTest, CountsDownThenSearches) {
  NoiPodFoundWindow& w = NoiPodFoundWindow::Instance();
  const char* texts[] = {"9 secs", "8 secs", "7 secs", "6 secs", "5 secs", "4 secs", "3 secs", "2 secs", "1 sec",
                         "0 sec"};
  for (const char* t : texts) {
    w.Timer1_Action();
    EXPECT_EQ(w.SearchAgainText.Text(), std::string("Search Again in ... ") + t);
  }
  EXPECT_TRUE(NoiPodFoundWindow::Exists());
  EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode(), fw::Timer::ModeOff);
  w.Timer1_Action();
  EXPECT_FALSE(NoiPodFoundWindow::Exists());
  EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode(), fw::Timer::ModeMultiple);
  EXPECT_EQ(Module1::beenSearching, 0);
  EXPECT_FALSE(Module1::NoiPodFoundWindowIsOpen);
}

TEST_F(NoiPodFoundWindowTest, EachWayOfClosing) {
  const struct {
    const char* how;
    void (*close)(NoiPodFoundWindow&);
    bool searches;
    int32_t beenSearching;
  } cases[] = {
      {"Search Again", [](NoiPodFoundWindow& w) { w.OKButton.Push(); }, true, 0},
      {"CloseNow", [](NoiPodFoundWindow& w) { w.CloseNow(); }, true, 0},
      {"Cancel", [](NoiPodFoundWindow& w) { w.CancelButton.Push(); }, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
    Module1::NoiPodFoundWindowIsOpen = true;
    Module1::beenSearching = 5;
    c.close(NoiPodFoundWindow::Instance());
    fw::Thread::Sleep(1);
    EXPECT_FALSE(NoiPodFoundWindow::Exists());
    EXPECT_EQ(MainWindow::Instance().FindiPodTimer.Mode() == fw::Timer::ModeMultiple, c.searches);
    EXPECT_EQ(Module1::beenSearching, c.beenSearching);
    EXPECT_FALSE(Module1::NoiPodFoundWindowIsOpen);
  }
}

// A device that is there but gave no photo library: the window, made
// through the windows the bridge talks to, says why in place of its advice
// on connecting one, with room for the whole reason.
TEST_F(NoiPodFoundWindowTest, ShowsWhyADeviceThatIsThereShowsNoPhotos) {
  Module1::NoiPodFoundWindowIsOpen = false;
  DeviceWindowsOfUI::Install();
  ASSERT_NE(DeviceWindows::Current(), nullptr);
  const std::string why = Module1::kNoPhotoLibraryCopied("iPhone1,2");
  DeviceWindows::Current()->ShowNoDeviceWindow(why);
  ASSERT_TRUE(NoiPodFoundWindow::Exists());
  NoiPodFoundWindow& w = NoiPodFoundWindow::Instance();
  EXPECT_TRUE(Module1::NoiPodFoundWindowIsOpen);
  EXPECT_EQ(w.StaticText1.Text(), "No Photos Found");
  EXPECT_EQ(w.StaticText2.Text(), why);
  EXPECT_EQ(fw::testing::ShownText(w.StaticText2), why);
  // The text grew; the buttons and the countdown moved under it, inside the window.
  EXPECT_GT(w.StaticText2.Height(), 39);
  for (fw::Control* c : std::vector<fw::Control*>{&w.CancelButton, &w.OKButton, &w.SearchAgainText}) {
    EXPECT_GE(c->Top(), w.StaticText2.Top() + w.StaticText2.Height());
    EXPECT_LE(c->Top() + c->Height(), w.Height());
  }
  // Told again, it stays one window of the same size.
  const int height = w.Height();
  NoiPodFoundWindow::ShowWhy(why);
  EXPECT_EQ(w.Height(), height);
  // The reason's last word is on the window: it was not cut off below.
  auto shot = w.StaticText2.Grab();
  ASSERT_TRUE(shot);
  bool inkInLowerHalf = false;
  for (int y = shot->Height() / 2; y < shot->Height(); ++y)
    for (int x = 0; x < shot->Width(); ++x) inkInLowerHalf |= (shot->RGBSurface().Pixel(x, y) & 0xFFFFFF) < 0x808080;
  EXPECT_TRUE(inkInLowerHalf);
  // A picture of it for the tests' output.
  w.Refresh();
  fw::Thread::Sleep(50);
  auto window = fw::testing::ScreenShot(w);
  ASSERT_TRUE(window);
  std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
  EXPECT_TRUE(window->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/no-photos-window.png")));
}

}  // namespace

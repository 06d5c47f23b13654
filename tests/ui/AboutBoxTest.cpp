// The About box: its texts, and every way of closing it while ShowModal waits.
#include "ui/AboutBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/Label.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"

namespace {

// A row of dark pixels as wide as most of the text: the underline.
bool HasLineUnderItsText(const fw::Picture& p) {
  int left = p.Width(), right = -1, longest = 0;
  auto dark = [&](int x, int y) {
    const fw::Color c = p.RGBSurface().Pixel(x, y);
    return fw::Red(c) < 128 && fw::Green(c) < 128 && fw::Blue(c) < 128;
  };
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0, run = 0; x < p.Width(); ++x) {
      run = dark(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
      if (dark(x, y)) left = std::min(left, x), right = std::max(right, x);
    }
  return right > left && longest >= (right - left) * 8 / 10;
}

class AboutBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static App app;
    (void)app;
  }
  // The icon is left unloaded: the picture accessors cache for the whole
  // process, and their own suite starts without them.
  void SetUp() override { fw::testing::DialogScript::Clear(); }
  void TearDown() override {
    if (AboutBox::Exists()) AboutBox::Instance().Close();
    AboutBox::SetBuildDate(App::Instance().BuildDate());
    fw::Thread::Sleep(0);
  }
};

TEST_F(AboutBoxTest, ShowsNameVersionDateAndMaker) {
  AboutBox::SetBuildDate(App::Instance().BuildDate());
  AboutBox& w = AboutBox::Instance();
  EXPECT_EQ(w.Title(), "About Kestrova Photo\xE2\x84\xA2");
  EXPECT_EQ(w.Frame(), fw::WindowFrame::Modal);
  EXPECT_EQ(w.Width(), 309);
  EXPECT_EQ(w.Height(), 475);
  EXPECT_FALSE(fw::testing::HasCloseBox(w));
  EXPECT_EQ(w.StaticText1.Text(), "Kestrova Photo\xE2\x84\xA2");
  EXPECT_EQ(w.VersionNumber.Text(), App::Instance().LongVersion());
  EXPECT_FALSE(w.VersionNumber.Text().empty());
  // The version's date, said for what it is: no time of day.
  const std::string date = w.BuildDateStatic.Text();
  EXPECT_EQ(date, "Version date: " + fw::Date(3415887024.0).AbbreviatedDate());
  EXPECT_NE(date.find("2012"), std::string::npos);
  EXPECT_EQ(date.find(':', std::string("Version date:").size()), std::string::npos);
  EXPECT_EQ(w.StaticText2.Text(), "https://" + Module1::MakerWebHost() + "/");
  EXPECT_FALSE(w.StaticText4.Text().empty());
  // The name and the version are underlined, the date and the maker's lines not.
  for (fw::Label* l : {&w.StaticText1, &w.VersionNumber, &w.BuildDateStatic, &w.StaticText4}) {
    const bool underlined = l == &w.StaticText1 || l == &w.VersionNumber;
    EXPECT_EQ(HasLineUnderItsText(*l->Grab()), underlined) << l->Text();
  }

  fw::testing::DialogScript::PushWindowAction([](fw::Window& shown) {
    fw::testing::Activate(shown);
    shown.Refresh();
    fw::Thread::Sleep(50);
    auto shot = fw::testing::ScreenShot(shown);
    ASSERT_TRUE(shot);
    std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
    EXPECT_TRUE(shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/about.png")));
  });
  w.ShowModal();
  EXPECT_FALSE(AboutBox::Exists());

  // A new box reads the date again.
  AboutBox::SetBuildDate(fw::Date(2013, 7, 1));
  EXPECT_EQ(AboutBox::Instance().BuildDateStatic.Text(), "Version date: " + fw::Date(2013, 7, 1).AbbreviatedDate());
}

TEST_F(AboutBoxTest, PressEscapeOrReturnClosesIt) {
  struct Way {
    const char* name;
    void (*act)(AboutBox&);
  };
  const Way ways[] = {
      {"press in the empty area", [](AboutBox& w) { fw::testing::MouseDown(w, 150, 400); }},
      {"press on the icon", [](AboutBox& w) { fw::testing::MouseDown(w, 150, 70); }},
      {"Escape", [](AboutBox& w) { fw::testing::KeyDown(w, "\x1b"); }},
      {"Return", [](AboutBox& w) { fw::testing::KeyDown(w, "\r"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bool closedByIt = false, openBefore = false;
    fw::testing::DialogScript::PushWindowAction([&](fw::Window& shown) {
      auto& box = static_cast<AboutBox&>(shown);
      fw::testing::Activate(box);
      fw::testing::KeyDown(box, "a");  // any other key leaves it open
      openBefore = box.IsOpen();
      way.act(box);
      closedByIt = !box.IsOpen();
      fw::testing::MouseUp(box, 150, 400);
    });
    AboutBox::Instance().ShowModal();
    EXPECT_TRUE(openBefore);
    EXPECT_TRUE(closedByIt);
    EXPECT_FALSE(AboutBox::Exists());
    fw::Thread::Sleep(0);
  }
}

}  // namespace

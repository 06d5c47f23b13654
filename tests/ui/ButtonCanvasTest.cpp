// The image button: its derived pictures and masks, its looks, the hit test
// on the picture's shape, and the mouse table that raises Action.
#include "ui/ButtonCanvas.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/PictureResources.h"

namespace {

uint32_t At(const fw::Picture& p, int x, int y) { return p.RGBSurface().Pixel(x, y) & 0xFFFFFF; }

// A 20 x 20 picture on white: a filled square at (5, 5) of 10 x 10 in colour.
fw::Ref<fw::Picture> Square(fw::Color colour, fw::Color ground = fw::RGB(255, 255, 255)) {
  auto pic = std::make_shared<fw::Picture>(20, 20);
  fw::Graphics& g = pic->Graphics();
  g.ForeColor = ground;
  g.FillRect(0, 0, 20, 20);
  g.ForeColor = colour;
  g.FillRect(5, 5, 10, 10);
  return pic;
}

class Host : public fw::Window {
 public:
  Host() : button(*this, 10, 10, 40, 40) {
    SetWidth(200);
    SetHeight(100);
  }
  ButtonCanvas button;
};

class ButtonCanvasTest : public ::testing::Test {
 protected:
  void TearDown() override { Drop(); }
  // A closed window goes the framework's way: deleted once the event loop is back at its top level.
  void Drop() {
    if (host) host->Close();
    fw::DeferDelete(std::move(host));
    fw::Thread::Sleep(0);
  }
  // A button whose window's Open handler supplies picture (and mask, when given).
  ButtonCanvas& Make(fw::Ref<fw::Picture> picture, fw::Ref<fw::Picture> mask = nullptr, const char* text = "") {
    host = std::make_unique<Host>();
    host->button.buttonText = text;
    host->button.Open = [this, picture, mask] {
      host->button.iconNormal = picture;
      host->button.iconMask = mask;
    };
    host->button.Action = [this] { ++actions; };
    host->Open();
    return host->button;
  }
  std::unique_ptr<Host> host;
  int actions = 0;
};

TEST_F(ButtonCanvasTest, MouseOverAndPressedPicturesComeFromOneTable) {
  const struct {
    int in, over, pressed;
  } cases[] = {{30, 0, 0}, {50, 0, 0}, {51, 1, 0}, {100, 50, 0}, {150, 100, 50}, {200, 150, 100}, {255, 205, 155}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ButtonCanvas& b = Make(Square(fw::RGB(c.in, c.in, c.in)));
    EXPECT_EQ(At(*b.iconMouseEnter, 8, 8), fw::RGB(c.over, c.over, c.over));
    EXPECT_EQ(At(*b.iconMouseDown, 8, 8), fw::RGB(c.pressed, c.pressed, c.pressed));
    Drop();
  }
}

TEST_F(ButtonCanvasTest, MadeMaskKeepsNearWhiteOutAndTheFadedMaskHalvesIt) {
  auto pic = Square(fw::RGB(10, 20, 30));
  pic->RGBSurface().SetPixel(1, 1, fw::RGB(250, 250, 244));  // part of the button
  pic->RGBSurface().SetPixel(2, 2, fw::RGB(245, 245, 245));  // transparent
  ButtonCanvas& b = Make(pic);
  EXPECT_EQ(At(*b.iconMask, 8, 8), 0u);
  EXPECT_EQ(At(*b.iconMask, 1, 1), 0u);
  EXPECT_EQ(At(*b.iconMask, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(At(*b.iconMask, 0, 0), 0xFFFFFFu);
  // Disabled, the state pictures carry the faded mask: black 128, white stays.
  b.enableButton(false);
  EXPECT_EQ(At(*b.iconNormal->Mask(), 8, 8), fw::RGB(128, 128, 128));
  EXPECT_EQ(At(*b.iconMouseDown->Mask(), 0, 0), 0xFFFFFFu);
  b.enableButton(true);
  EXPECT_EQ(At(*b.iconMouseEnter->Mask(), 8, 8), 0u);
}

TEST_F(ButtonCanvasTest, NoPictureGetsTheFallbackRoundRectangle) {
  host = std::make_unique<Host>();
  host->button.SetWidth(60);
  host->Open();
  ButtonCanvas& b = host->button;
  b.SetupButton(false, false);
  ASSERT_TRUE(b.iconNormal);
  EXPECT_EQ(b.iconNormal->Width(), 60);
  EXPECT_EQ(b.iconNormal->Height(), 40);
  EXPECT_EQ(At(*b.iconNormal, 30, 15), fw::RGB(45, 157, 251));
  EXPECT_NE(At(*b.iconNormal, 30, 27), fw::RGB(45, 157, 251));  // below the 20 rows
  EXPECT_EQ(At(*b.iconMask, 30, 15), 0u);
}

TEST_F(ButtonCanvasTest, MouseTable) {
  ButtonCanvas& b = Make(Square(fw::RGB(0, 0, 200)));  // picture at x 10..29 of the 40-wide control
  // Press and release on the shape: one Action, mouse-over look.
  EXPECT_TRUE(b.Event_MouseDown(20, 10));
  EXPECT_EQ(b.IconState(), 2);
  b.Event_MouseUp(20, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(b.IconState(), 1);
  // Released outside the control: no Action.
  EXPECT_TRUE(b.Event_MouseDown(20, 10));
  b.Event_MouseUp(100, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(b.IconState(), 0);
  // A transparent point, the top row and the picture's left edge are never hits.
  for (auto [x, y] : {std::pair{12, 2}, std::pair{20, 0}, std::pair{10, 10}}) {
    EXPECT_FALSE(b.Event_MouseDown(x, y)) << x << "," << y;
    EXPECT_EQ(b.IconState(), 0);
  }
  b.Event_MouseMove(20, 10);
  EXPECT_EQ(b.IconState(), 1);
  b.Event_MouseMove(12, 2);
  EXPECT_EQ(b.IconState(), 0);
  b.Event_MouseMove(20, 10);
  b.Event_MouseExit();
  EXPECT_EQ(b.IconState(), 0);
  // Disabled while pressed: plain look, every mouse event ignored.
  EXPECT_TRUE(b.Event_MouseDown(20, 10));
  b.enableButton(false);
  EXPECT_EQ(b.IconState(), 0);
  EXPECT_FALSE(b.Event_MouseDown(20, 10));
  b.Event_MouseUp(20, 10);
  EXPECT_EQ(actions, 1);
  b.enableButton(true);
  EXPECT_EQ(b.IconState(), 0);
}

TEST_F(ButtonCanvasTest, ClicksThroughTheWindowClaimThePress) {
  ButtonCanvas& b = Make(Square(fw::RGB(0, 0, 200)));
  fw::testing::MouseDown(*host, 10 + 20, 10 + 10);
  fw::testing::MouseUp(*host, 10 + 20, 10 + 10);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(b.IconState(), 1);
}

// A supplied mask smaller than the picture: a release below it, inside the
// control, is off the shape, and nothing is read outside the mask.
TEST_F(ButtonCanvasTest, MaskSmallerThanThePictureIsNeverReadOutside) {
  auto mask = std::make_shared<fw::Picture>(4, 4);
  mask->Graphics().ForeColor = 0;
  mask->Graphics().FillRect(0, 0, 4, 4);
  ButtonCanvas& b = Make(Square(fw::RGB(0, 0, 200)), mask);
  EXPECT_TRUE(b.Event_MouseDown(12, 2));  // on the 4 x 4 mask's black
  b.Event_MouseUp(30, 35);
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(b.Event_MouseDown(20, 10));  // beyond the mask
}

TEST_F(ButtonCanvasTest, CaptionWiderThanTheControlWidensItAtTheFirstPaint) {
  ButtonCanvas& b = Make(Square(fw::RGB(0, 0, 200)), nullptr, "A caption much wider than forty pixels");
  b.Grab();
  EXPECT_GT(b.Width(), 40);
  const int widened = b.Width();
  b.buttonText = "Ok";
  b.Grab();
  EXPECT_EQ(b.Width(), widened);
}

// Our own toolbar pictures, as the main window's buttons (45 x 45) show them:
// every pixel the picture shows takes the click (none is as light as the
// shape rule's transparent), and the mouse-over and pressed looks are plainly
// darker over the whole icon.
TEST_F(ButtonCanvasTest, OurToolbarPicturesAreButtonsWhereverTheyShow) {
  ScopedEnv env;
  env.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
  const std::pair<const char*, fw::Ref<fw::Picture> (*)()> pictures[] = {
      {"Refresh Button.png", &RefreshButtonPNG},
      {"Copy Button.png", &CopyButtonPNG},
      {"Setting Button.png", &SettingButtonPNG},
      {"Eject Button.png", &EjectButtonPNG}};
  for (const auto& [file, accessor] : pictures) {
    SCOPED_TRACE(file);
    // The file as drawn, before a button masks it.
    auto drawn = fw::Picture::Open(fw::FolderItem(std::string(KESTROVA_SOURCE_DIR) + "/resources/" + file));
    ASSERT_TRUE(drawn);
    host.reset();
    ButtonCanvas& b = Make(accessor(), nullptr, "Caption");
    host->SetWidth(45);
    b.SetWidth(45);
    b.SetHeight(45);
    const int left = (b.Width() - drawn->Width()) / 2;
    int shown = 0, missed = 0;
    for (int y = 1; y < drawn->Height(); ++y)
      for (int x = 1; x < drawn->Width(); ++x) {
        if ((drawn->RGBSurface().Row(y)[x] >> 24) < 128) continue;  // not part of the icon
        ++shown;
        if (b.Event_MouseDown(left + x, y)) b.Event_MouseUp(left + x, y);
        else ++missed;
      }
    EXPECT_GT(shown, drawn->Width() * drawn->Height() / 2);
    EXPECT_EQ(missed, 0) << "of " << shown << " pixels the icon shows";
    // The middle of the icon, where a user clicks.
    actions = 0;
    ASSERT_TRUE(b.Event_MouseDown(left + 16, 16));
    b.Event_MouseUp(left + 16, 16);
    EXPECT_EQ(actions, 1);

    // The looks, as the screen shows them: normal, mouse over, pressed.
    b.Event_MouseExit();
    auto normal = b.Grab();
    b.Event_MouseMove(left + 16, 16);
    auto over = b.Grab();
    ASSERT_TRUE(b.Event_MouseDown(left + 16, 16));
    auto pressed = b.Grab();
    b.Event_MouseUp(200, 200);
    auto darkened = [&](const fw::Picture& a, const fw::Picture& c) {
      int n = 0;
      for (int y = 0; y < drawn->Height(); ++y)
        for (int x = 0; x < drawn->Width(); ++x) {
          const fw::Color p = a.RGBSurface().Pixel(left + x, y), q = c.RGBSurface().Pixel(left + x, y);
          const int dp = ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
          const int dq = ((q >> 16) & 255) + ((q >> 8) & 255) + (q & 255);
          n += dp - dq >= 3 * 30;
        }
      return n;
    };
    EXPECT_GT(darkened(*normal, *over), shown * 3 / 4);
    EXPECT_GT(darkened(*over, *pressed), shown * 3 / 4);
  }
}

}  // namespace

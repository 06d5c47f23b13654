#include <gtest/gtest.h>

#include "framework/widgets/Label.h"
#include "framework/widgets/Window.h"

namespace {

class LeftOpenWindow : public fw::Window {
 public:
  LeftOpenWindow() : text(*this, 10, 10, 100, 20, "still here") { SetTitle("Left open"); }
  fw::Label text;
};

class LeftOpenSheet : public fw::Window {
 public:
  LeftOpenSheet() { SetFrame(fw::WindowFrame::Sheet); }
};

// Windows still open when the runtime ends are dropped by it while the
// platform is up; this is what it calls.
TEST(ImplicitInstanceExitTest, ForgetAllDropsEveryLiveInstance) {
  fw::ImplicitInstance<LeftOpenWindow>::Get();
  fw::ImplicitInstance<LeftOpenSheet>::Get().ShowModalWithin(fw::ImplicitInstance<LeftOpenWindow>::Get());
  ASSERT_TRUE(fw::ImplicitInstance<LeftOpenWindow>::Exists());
  ASSERT_TRUE(fw::ImplicitInstance<LeftOpenSheet>::Exists());

  fw::ForgetAllImplicitInstances();
  EXPECT_FALSE(fw::ImplicitInstance<LeftOpenWindow>::Exists());
  EXPECT_FALSE(fw::ImplicitInstance<LeftOpenSheet>::Exists());

  // A closed one is not listed twice, and the next use makes a new one.
  fw::ImplicitInstance<LeftOpenWindow>::Get().Close();
  fw::ForgetAllImplicitInstances();
  EXPECT_FALSE(fw::ImplicitInstance<LeftOpenWindow>::Exists());
  EXPECT_EQ(fw::ImplicitInstance<LeftOpenWindow>::Get().text.Text(), "still here");
  fw::ForgetAllImplicitInstances();
}

}  // namespace

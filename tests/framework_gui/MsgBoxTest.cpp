// Real message boxes, as the user gets them: titled with the program's name
// and never so narrow that the window manager cuts that title.
#include "framework/widgets/MsgBox.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/TestHooks.h"

namespace {

using fw::testing::DialogScript;

TEST(MsgBoxTest, ARealBoxShowsTheProgramsWholeNameAsItsTitle) {
  fw::Application app;
  app.SetName("Kestrova Photo");
  EXPECT_EQ(app.Name(), "Kestrova Photo");
  DialogScript::Uninstall();
  for (const std::string text : {std::string("Mac OS Error\r\rError number: -35"), std::string("OK?"),
                                 std::string(300, 'w')}) {
    SCOPED_TRACE(text);
    bool shown = false;
    fw::testing::InspectNextRealBox([&](const fw::testing::RealBox& box) {
      shown = true;
      EXPECT_EQ(box.title, "Kestrova Photo");
      EXPECT_EQ(box.text, text);
      EXPECT_GE(box.width, box.titleRoom);
    });
    fw::MsgBox(text);
    EXPECT_TRUE(shown);
  }
  DialogScript::Install();
}

}  // namespace

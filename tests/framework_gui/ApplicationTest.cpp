/*
 * Exercises the application object: its registration as the single instance, its version texts,
 * quitting, the mouse cursor, pending events and the menu bar. Each test builds its own
 * Application in a local scope, because registration and the shown cursor are shared by the whole
 * process and must be given back when the object goes. Timers supply the events for the loop
 * tests, and a test hook reports which cursor is really shown.
 */
#include "framework/core/Application.h"

#include <gtest/gtest.h>

#include "framework/core/FolderItem.h"
#include "framework/widgets/MenuBar.h"
#include "framework/core/Timer.h"
#include "framework/widgets/TestHooks.h"

namespace {

TEST(ApplicationTest, OneInstanceIsRegistered) {
  EXPECT_EQ(fw::Application::Instance(), nullptr);
  {
    fw::Application app;
    fw::Application second;
    // The first object keeps the registration while a second one exists.
    EXPECT_EQ(fw::Application::Instance(), &app);
  }
  EXPECT_EQ(fw::Application::Instance(), nullptr);
}

TEST(ApplicationTest, VersionsComeFromTheBuild) {
  fw::Application app;
  // The build gives "1.2.3" and "Kestrova Photo 1.2.3".
  std::string shortVersion = app.ShortVersion();
  ASSERT_FALSE(shortVersion.empty());
  EXPECT_NE(shortVersion.find('.'), std::string::npos);
  EXPECT_EQ(app.LongVersion(), "Kestrova Photo " + shortVersion);
}

TEST(ApplicationTest, ExecutableFileIsThisProgram) {
  fw::Application app;
  auto exe = app.ExecutableFile();
  ASSERT_NE(exe, nullptr);
  EXPECT_TRUE(exe->Exists());
  // Tied to the name of the test program, so renaming that target means changing this line too.
  EXPECT_EQ(exe->Name(), "test_framework_gui");
}

TEST(ApplicationTest, QuitEndsTheEventLoopWithItsCode) {
  fw::Application app;
  int argc = 0;
  fw::Runtime runtime(argc, nullptr);  // the test main's platform is reused
  fw::Timer t;
  t.SetPeriod(5);
  t.Action = [&] { app.Quit(3); };
  // Setting the mode comes last, once the period and action are in place, so the timer never runs
  // half prepared.
  t.SetMode(fw::Timer::ModeSingle);
  // Run blocks until the timer's action calls Quit, and then returns the code given there.
  EXPECT_EQ(runtime.Run(), 3);
  EXPECT_TRUE(app.QuitRequested());
  // A quit asked for before the loop runs ends the next run at once.
  app.Quit(0);
  EXPECT_EQ(runtime.Run(), 0);
}

TEST(ApplicationTest, MouseCursorIsStored) {
  fw::Application app;
  app.SetMouseCursor(fw::MouseCursorKind::Watch);
  EXPECT_EQ(app.MouseCursor(), fw::MouseCursorKind::Watch);
  app.SetMouseCursor(fw::MouseCursorKind::Arrow);
  EXPECT_EQ(app.MouseCursor(), fw::MouseCursorKind::Arrow);
}

TEST(ApplicationTest, MouseCursorShowsOverTheWholeApplication) {
  using K = fw::MouseCursorKind;
  {
    fw::Application app;
    EXPECT_EQ(fw::testing::ShownMouseCursor(), std::nullopt);
    // Each change replaces the last shape; the standard pointer leaves none behind.
    for (K k : {K::Watch, K::HandOpen, K::HandClosed, K::SplitterEastWest, K::HandOpen}) {
      app.SetMouseCursor(k);
      EXPECT_EQ(fw::testing::ShownMouseCursor(), k);
    }
    app.SetMouseCursor(K::Arrow);
    EXPECT_EQ(fw::testing::ShownMouseCursor(), std::nullopt);
    // Asking for the standard pointer again, with no shape in place, must change nothing.
    app.SetMouseCursor(K::Arrow);
    EXPECT_EQ(fw::testing::ShownMouseCursor(), std::nullopt);
    // Left set on purpose: the check after the block needs an application that is destroyed while
    // a shape is showing.
    app.SetMouseCursor(K::Watch);
  }
  // An application that ends under the watch gives the pointer back.
  EXPECT_EQ(fw::testing::ShownMouseCursor(), std::nullopt);
}

TEST(ApplicationTest, DoEventsRunsWhatIsPending) {
  fw::Application app;
  bool ran = false;
  fw::Timer t;
  t.SetPeriod(0);
  t.Action = [&] { ran = true; };
  t.SetMode(fw::Timer::ModeSingle);
  // No event loop is running here, so the timer can fire only inside this call.
  app.DoEvents(20);
  EXPECT_TRUE(ran);
}

TEST(ApplicationTest, MenuBarIsKept) {
  fw::Application app;
  auto bar = std::make_shared<fw::MenuBar>();
  auto file = bar->Append("File");
  file->Append("Quit", "Ctrl+Q");
  app.SetMenuBar(bar);
  EXPECT_EQ(app.MenuBar(), bar);
  // Stops the test if the list is empty, since the next line indexes into it.
  ASSERT_EQ(bar->Menus.size(), 1u);
  EXPECT_EQ(bar->Menus[0]->Items[0]->Shortcut, "Ctrl+Q");
}

}  // namespace

/*
 * Runs startup and shutdown inside the test process and checks the global state on either side.
 * Startup::Run returns to the test without entering an event loop here, so each step can be
 * checked in turn. The two run tests share the App and MainWindow singletons, so each must reach
 * Startup::Finalize before the next begins. The last test needs only an App object of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/App.h"
#include "app/FileTypes1.h"
#include "app/Startup.h"
#include "framework/core/Date.h"
#include "framework/core/Exceptions.h"
#include "ui/MainWindow.h"
#include "ui/MenuBar1.h"

namespace {

TEST(StartupTest, OpensTheMainWindowAndQuitsWithZeroWhenItCloses) {
  // A writable array, because mkdtemp replaces the XXXXXX in place.
  char tmpl[] = "/tmp/kp-start-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // Must precede Run, so that the preferences land in the temporary folder and not in the user's
  // own.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

  EXPECT_FALSE(App::Exists());
  EXPECT_THROW(App::Instance(), fw::NilObjectException);

  Startup::Run();
  ASSERT_TRUE(App::Exists());
  EXPECT_EQ(App::Instance().MenuBar(), MenuBar1::Instance());
  ASSERT_TRUE(MainWindow::Exists());
  MainWindow& w = MainWindow::Instance();
  EXPECT_TRUE(w.IsOpen());
  EXPECT_EQ(w.Title(), "Kestrova Photo");
  EXPECT_EQ(w.Width(), 689);
  EXPECT_EQ(w.Height(), 500);
  EXPECT_EQ(w.MinWidth(), 689);
  EXPECT_EQ(w.MinHeight(), 300);
  EXPECT_TRUE(w.Resizeable());
  EXPECT_TRUE(w.MaximizeButton());

  ASSERT_NE(FileTypes1::pJPEGImage, nullptr);
  EXPECT_EQ(FileTypes1::pJPEGImage->Name, "JPEG Image");
  EXPECT_EQ(FileTypes1::pJPEGImage->Extensions, "jpg");
  EXPECT_EQ(FileTypes1::pJPEGImage->MacType, "JPEG");
  EXPECT_EQ(FileTypes1::pJPEGImage->MacCreator, "");

  w.Close();
  EXPECT_TRUE(App::Instance().QuitRequested());
  EXPECT_FALSE(MainWindow::Exists());
  // Closing wrote the preferences file.
  EXPECT_EQ(std::system(("test -s '" + dir + "/Kestrova Photo Prefs'").c_str()), 0);

  // Finalize also resets the file types to null, so their fields have to be read before this
  // point.
  Startup::Finalize();
  EXPECT_FALSE(App::Exists());
  EXPECT_EQ(FileTypes1::pJPEGImage, nullptr);
  std::system(("rm -rf '" + dir + "'").c_str());
}

// A quit from elsewhere (the menu, the new-version window) ends the loop with
// the main window still open: the end of the run closes it, and so saves.
TEST(StartupTest, QuitWithTheMainWindowOpenStillRunsItsCloseStep) {
  char tmpl[] = "/tmp/kp-start-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

  Startup::Run();
  ASSERT_TRUE(MainWindow::Exists());
  App::Instance().Quit(0);
  Startup::Finalize();
  EXPECT_FALSE(MainWindow::Exists());
  EXPECT_FALSE(App::Exists());
  EXPECT_EQ(std::system(("test -s '" + dir + "/Kestrova Photo Prefs'").c_str()), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(StartupTest, BuildDateIsANewDateEachRead) {
  App app;
  fw::Date d = app.BuildDate();
  // Seconds counted from the start of 1904; the remainder after whole days is 63024, which is
  // 17:30:24.
  EXPECT_EQ(d.TotalSeconds(), 3415887024.0);
  EXPECT_EQ(d.Year(), 2012);
  EXPECT_EQ(d.Month(), 3);
  EXPECT_EQ(d.Day(), 29);
  EXPECT_EQ(d.Hour(), 17);
  EXPECT_EQ(d.Minute(), 30);
  EXPECT_EQ(d.Second(), 24);
  // Days count from Sunday as 1.
  EXPECT_EQ(d.DayOfWeek(), 5);  // Thursday
  // Changing the returned date must not reach the value the next call gives.
  d.SetTotalSeconds(0);
  EXPECT_EQ(app.BuildDate().TotalSeconds(), 3415887024.0);
}

}  // namespace

// After any of the user's steps every window of the program looks exactly as
// it does after a full erase and repaint: nothing of an earlier paint is left
// under a later one (the main window's steps on the demo iPod, then each of
// the other windows opened, stepped through and closed).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "device/iPodSearch.h"
#include "library/Module1.h"
#include "ui/TroubleshootingWindow.h"
#include "tests/fixtures/DemoLibrary.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/RepaintCheck.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/AboutBox.h"
#include "ui/BufferWindow.h"
#include "ui/MainWindow.h"
#include "ui/NewVersionWindow.h"
#include "ui/NoiPodFoundWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/ProgressWindowMain.h"
#include "ui/SettingsWindow.h"
#include "ui/ShuffleAttachedWindow.h"
#include "ui/iPhoneEjectWindow.h"
#include "ui/iPhonePairingWindow.h"

namespace {

using fw::testing::DialogScript;

// A click as the user makes it: the pointer comes, presses and lets go.
void Click(fw::Window& w, int x, int y) {
  // The pointer stays at this place after the click, so whatever the window draws under a pointer
  // remains until the next move.
  fw::testing::MouseMove(w, x, y);
  fw::testing::MouseDown(w, x, y);
  fw::testing::MouseUp(w, x, y);
}

// The middle of an image button's picture, in window coordinates.
void ClickButton(fw::Window& w, const ButtonCanvas& b) { Click(w, b.Left() + b.Width() / 2, b.Top() + 16); }

// Gives each test a demo iPod in a temporary folder, with folders of its own for settings and
// copied photos. The tests then compare a window as it stands with the same window painted afresh,
// by way of LooksAsAfterFullRepaint.
class WindowRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    DialogScript::Clear();
    config = fixtures::MakeTempFolder("kp-repaint-config");
    volume = fixtures::MakeTempFolder("kp-repaint");
    out = fixtures::MakeTempFolder("kp-repaint-out");
    // Set before any window is made, so that the settings, the place where the iPod is sought and
    // the program's folder all lie under the test's control.
    env.Set("XDG_CONFIG_HOME", config);
    env.Set("KESTROVA_VOLUMES", volume);
    env.Set("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR);
    fixtures::WriteDemoLibrary(volume);
  }
  void TearDown() override {
    // The sheets shown within the main window close before it does. Each entry asks Exists()
    // first, because Instance() would otherwise make a window just to close it.
    for (auto close : std::vector<std::function<void()>>{
             [] { if (SettingsWindow::Exists()) SettingsWindow::Instance().Close(); },
             [] { if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close(); },
             [] { if (MainWindow::Exists()) MainWindow::Instance().Close(); }})
      close();
    fw::Thread::Sleep(0);
    // The folders go only after the windows that may still read from them are closed.
    fixtures::RemoveTree(volume);
    fixtures::RemoveTree(out);
    fixtures::RemoveTree(config);
    Module1::ResetToStartValues();
    DialogScript::Clear();
  }

  // Finds the demo iPod and loads it, as the search tick does.
  void Load(MainWindow& w) {
    Module1::FindiPod();
    // Up to 20 seconds for the threads. The loop after it allows about one more second, 100 times
    // 10 ms, for the flag to fall and the progress window to close.
    ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
    for (int i = 0; i < 100 && (Module1::BuildThreadRunning || ProgressWindowMain::Exists()); ++i)
      fw::Thread::Sleep(10);
    // The demo library's number of photos. Without this check a failed load would go unnoticed,
    // and the steps would compare an empty window with itself.
    ASSERT_EQ(Module1::totalImages, 36);
    fw::testing::Activate(w);
  }

  ScopedEnv env;
  std::string config, volume, out;
};

TEST_F(WindowRepaintTest, TheMainWindowAfterEveryStepOfAUser) {
  MainWindow& w = MainWindow::Instance();
  // Keeps the search from ticking in the middle of a step. Load does its work by hand instead.
  w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
  // An ASSERT inside Load leaves only Load, so this is needed to stop the test as well.
  ASSERT_NO_FATAL_FAILURE(Load(w));
  EXPECT_TRUE(LooksAsAfterFullRepaint(w, "main-loaded"));

  // A thumbnail of the column (the third), then the photo buttons and keys.
  const int thumbX = w.AlbumCanvas.Left() + 55, thumbY = w.AlbumCanvas.Top() + 35 + 2 * 60;
  // The steps run in this order and each starts from what the last one left. The lambdas capture
  // by reference and read positions when they run. The third thumbnail lies two rows of 60 below
  // the first, and the album click lands at 2 * 20 + 10, the middle of the third row of 20.
  // Character 29 is the right arrow key.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"thumbnail", [&] { Click(w, thumbX, thumbY); }},
      {"next", [&] { ClickButton(w, w.NextPreviewButton); }},
      {"next-again", [&] { ClickButton(w, w.NextPreviewButton); }},
      {"previous", [&] { ClickButton(w, w.LastPreviewButton); }},
      {"right-arrow", [&] { fw::testing::KeyDown(w, std::string(1, char(29))); }},
      {"size", [&] { w.PreviewSizePopup.SetListIndex(w.PreviewSizePopup.ListCount() - 1); }},
      {"size-back", [&] { w.PreviewSizePopup.SetListIndex(0); }},
      {"pointer-over-copy", [&] { fw::testing::MouseMove(w, w.CopyButton.Left() + 22, w.CopyButton.Top() + 16); }},
      {"pointer-away", [&] { fw::testing::MouseMove(w, 400, 60); }},
      {"album", [&] { Click(w, 60, w.AlbumListCanvas.Top() + 2 * 20 + 10); }},
      {"copy",
       [&] {
         // The answer to the folder dialog is queued before the click that opens the dialog.
         DialogScript::PushFolder(std::make_shared<fw::FolderItem>(out));
         ClickButton(w, w.CopyButton);
         ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
         // The progress window may outlast the threads a little and would still cover part of the
         // main window.
         for (int i = 0; i < 100 && ProgressWindowMain::Exists(); ++i) fw::Thread::Sleep(10);
       }},
      {"deactivated", [&] { fw::testing::Activate(AboutBox::Instance()); }},
      {"activated", [&] {
         // Closes the box that the step before opened to take the focus away.
         AboutBox::Instance().Close();
         fw::testing::Activate(w);
       }},
      {"settings-sheet", [&] { ClickButton(w, w.SettingsButton); }},
      {"settings-closed", [&] {
         // Asks first, so that a sheet that never opened is not made here.
         if (SettingsWindow::Exists()) SettingsWindow::Instance().CancelButton.Push();
       }},
      {"refresh", [&] { ClickButton(w, w.RefreshButton); }},
      {"reloaded", [&] { Load(w); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    // The step's name goes into the label, so a failure tells which step left something behind.
    EXPECT_TRUE(LooksAsAfterFullRepaint(w, "main-" + name));
    // While the sheet is up it is compared too, besides the main window under it.
    if (name == "settings-sheet" && SettingsWindow::Exists())
      EXPECT_TRUE(LooksAsAfterFullRepaint(SettingsWindow::Instance(), "settings-sheet"));
  }
  // The last steps refresh and load again, so photos must still be there at the end.
  EXPECT_GT(Module1::totalImages, 0);
}

// Each window on its own: opened, stepped through as a user would (the
// pointer over it, a click in it, a control changed), and looked at each time.
struct WindowCase {
  // Serves as the label of the comparisons and, with its hyphens replaced, as part of the test's
  // name.
  std::string name;
  // Makes the window and shows it. It runs inside the test, when the main window is already there.
  std::function<fw::Window&()> open;
  // May be empty. The test then only opens the window, moves the pointer over it and closes it.
  std::function<void(fw::Window&)> step;
};

// GoogleTest finds this by the argument's type, so it has to stand in the same namespace as
// WindowCase. A failure then shows the case's name instead of its raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the fixture above, so each case has the folders, the environment and the
// clean-up of the main window's test.
class EveryWindow : public WindowRepaintTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(EveryWindow, LooksAsAfterAFullRepaintAfterItsSteps) {
  const WindowCase& c = GetParam();
  // Made before the case's window, because several cases open as a sheet within it, and it is
  // compared again at the end.
  MainWindow& main = MainWindow::Instance();
  main.FindiPodTimer.SetMode(fw::Timer::ModeOff);
  fw::Window& w = c.open();
  // Time for the window to come up and draw for the first time.
  fw::Thread::Sleep(20);
  ASSERT_TRUE(w.IsOpen());
  EXPECT_TRUE(LooksAsAfterFullRepaint(w, c.name + "-opened"));
  fw::testing::MouseMove(w, w.Width() / 2, w.Height() / 2);
  EXPECT_TRUE(LooksAsAfterFullRepaint(w, c.name + "-pointer"));
  // An empty std::function counts as false, and calling one would throw.
  if (c.step) {
    c.step(w);
    // A step may end with the window closed, and then there is nothing left to compare.
    if (w.IsOpen()) EXPECT_TRUE(LooksAsAfterFullRepaint(w, c.name + "-stepped"));
  }
  if (w.IsOpen()) w.Close();
  fw::Thread::Sleep(0);
  // Looks for traces that the closed window left on the main one, such as a sheet's outline or a
  // state drawn while it was inactive.
  EXPECT_TRUE(LooksAsAfterFullRepaint(main, c.name + "-main-after"));
}

// The cases are built when the tests are registered, before any test has run. They hold only
// functions for that reason: no window is made until a test calls open.
INSTANTIATE_TEST_SUITE_P(
    Windows, EveryWindow,
    ::testing::Values(
        WindowCase{"settings",
                   [] () -> fw::Window& {
                     SettingsWindow::Instance().ShowModalWithin(MainWindow::Instance());
                     return SettingsWindow::Instance();
                   },
                   [](fw::Window& w) {
                     // The cast is right because open in the same case returned this very type.
                     auto& s = static_cast<SettingsWindow&>(w);
                     // Flips the box from whatever it was, so that there is a change to draw.
                     // Defaults then sets the controls once more, which paints over the fresh
                     // changes.
                     s.DigiDateCheckbox.SetValue(!s.DigiDateCheckbox.Value());
                     s.JPEGslider.SetValue(40);
                     s.DefaultsButton.Push();
                   }},
        WindowCase{"about",
                   [] () -> fw::Window& {
                     AboutBox::Instance().Show();
                     return AboutBox::Instance();
                   },
                   nullptr},
        WindowCase{"troubleshooting",
                   [] () -> fw::Window& {
                     TroubleshootingWindow::Instance().Show();
                     return TroubleshootingWindow::Instance();
                   },
                   [](fw::Window& w) { Click(w, 300, 300); }},
        WindowCase{"no-ipod",
                   [] () -> fw::Window& {
                     NoiPodFoundWindow::Instance().Show();
                     return NoiPodFoundWindow::Instance();
                   },
                   nullptr},
        WindowCase{"device-log",
                   [] () -> fw::Window& {
                     BufferWindow::Instance().Show();
                     return BufferWindow::Instance();
                   },
                   [](fw::Window& w) { Click(w, 50, 50); }},
        WindowCase{"transfer-progress",
                   [] () -> fw::Window& {
                     ProgressWindow::Instance().Show();
                     return ProgressWindow::Instance();
                   },
                   nullptr},
        WindowCase{"load-progress",
                   [] () -> fw::Window& {
                     // Shown without a load behind it, so nothing moves the bar or closes the
                     // window during the comparison.
                     ProgressWindowMain::Instance().ShowModalWithin(MainWindow::Instance());
                     return ProgressWindowMain::Instance();
                   },
                   nullptr},
        WindowCase{"pairing",
                   [] () -> fw::Window& {
                     iPhonePairingWindow::Instance().Show();
                     return iPhonePairingWindow::Instance();
                   },
                   nullptr},
        WindowCase{"iphone-eject",
                   [] () -> fw::Window& {
                     iPhoneEjectWindow::Instance().ShowModalWithin(MainWindow::Instance());
                     return iPhoneEjectWindow::Instance();
                   },
                   nullptr},
        WindowCase{"shuffle",
                   [] () -> fw::Window& {
                     ShuffleAttachedWindow::Instance().Show();
                     return ShuffleAttachedWindow::Instance();
                   },
                   nullptr},
        WindowCase{"new-version",
                   [] () -> fw::Window& {
                     // No check has run here, so the sheet's texts are filled in by hand before it
                     // is made.
                     Module1::webVersion = "9.9";
                     Module1::webFeatures = "Faster::Smaller";
                     NewVersionWindow::Instance().ShowModalWithin(MainWindow::Instance());
                     return NewVersionWindow::Instance();
                   },
                   [](fw::Window& w) {
                     auto& n = static_cast<NewVersionWindow&>(w);
                     // Turns the triangle the other way, which changes the sheet's height and so
                     // uncovers or hides the features.
                     n.DisclosureTriangle1.SetValue(!n.DisclosureTriangle1.Value());
                   }}),
    [](const ::testing::TestParamInfo<WindowCase>& info) {
      // GoogleTest allows only letters, digits and underscores in the name of a case, so "no-ipod"
      // becomes "no_ipod". The names must also stay distinct after this change.
      std::string n;
      for (char ch : info.param.name) n += ch == '-' ? '_' : ch;
      return n;
    });

}  // namespace

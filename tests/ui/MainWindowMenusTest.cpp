// The menu bar the main window shows, and the program's own menu commands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "framework/core/Application.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/TroubleshootingWindow.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/MenuBar1.h"
#include "ui/SettingsWindow.h"

namespace {

// Fixture that gives a test its own empty settings and program folders. The order in SetUp
// matters: both environment variables point at the temporary folders before MainWindow::Instance()
// is first named, because opening the window already reads the preferences.
class MainWindowMenusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so one App is built on the first run through here and lives until the process ends,
    // shared by the tests of the suite.
    static App app;
    (void)app;
  }
  void SetUp() override {
    Module1::ResetToStartValues();
    config = fixtures::MakeTempFolder("kp-menus");
    appDir = fixtures::MakeTempFolder("kp-menus-app");
    Remember("XDG_CONFIG_HOME", config);
    Remember("KESTROVA_APP_DIR", appDir);
    fw::testing::DialogScript::Clear();
    // Naming the instance opens the window. Its timer is switched off so that it cannot fire while
    // a test runs the event loop through DoEvents or Sleep.
    MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  }
  void TearDown() override {
    // Exists() is asked first because Instance() would otherwise build the very window that is to
    // be closed.
    if (TroubleshootingWindow::Exists()) TroubleshootingWindow::Instance().Close();
    if (SettingsWindow::Exists()) SettingsWindow::Instance().Close();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    // Gives the event loop a turn after the closes, while the temporary folders are still there.
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config);
    fixtures::RemoveTree(appDir);
    Module1::ResetToStartValues();
  }
  void Remember(const std::string& name, const std::string& value) { env_.Set(name, value); }
  // The stream is a temporary, so the file is flushed and closed by the time the call returns. A
  // missing parent folder raises no error here; the file is just not made.
  static void Touch(const std::string& path) { std::ofstream(path) << "{\\rtf1 }"; }

  ScopedEnv env_;
  std::string config, appDir;
};

TEST_F(MainWindowMenusTest, MenusShowTheirItemsInOrder) {
  MainWindow& w = MainWindow::Instance();
  struct Row {
    const char* name;
    const char* menu;
    // Place within the menu, separators counted: Undo is 0, the line below it 1, Cut 2. The places
    // left out of the table (6 and 8 in Edit, 2 and 4 in Help) are covered by the item counts
    // further down.
    int index;
    // A single & marks the letter used with the keyboard, && stands for a literal ampersand, and
    // an empty text marks a separator.
    const char* text;
    const char* shortcut;
  };
  const Row rows[] = {
      {"FileRefresh", "&File", 0, "Refresh", ""},
      {"FileQuit", "&File", 1, "&Quit", "Ctrl+Q"},
      {"EditUndo", "&Edit", 0, "&Undo", "Ctrl+Z"},
      {"UntitledMenu1", "&Edit", 1, "", ""},  // a separator line
      {"EditCut", "&Edit", 2, "Cu&t", "Ctrl+X"},
      {"EditCopy", "&Edit", 3, "&Copy", "Ctrl+C"},
      {"EditPaste", "&Edit", 4, "&Paste", "Ctrl+V"},
      {"EditClear", "&Edit", 5, "&Delete", ""},
      {"EditSelectAll", "&Edit", 7, "Select &All", "Ctrl+A"},
      {"EditPreferences", "&Edit", 9, "Preferences...", ""},
      {"HelpInstructionsTroubleshooting", "Help", 0, "Instructions && Troubleshooting...", ""},
      {"HelpOpenReadMe", "Help", 1, "Open Read Me...", ""},
      {"HelpVisitTolvane", "Help", 3, "www.kestrova-photo.example", ""},
      {"AppleAboutKestrovaPhoto", "Help", 5, "About Kestrova Photo...", ""},
  };
  for (const Row& r : rows) {
    auto shown = fw::testing::ShownItem(w, r.name);
    // Stops at a missing item, since the other fields mean nothing without one.
    ASSERT_TRUE(shown.found) << r.name;
    EXPECT_EQ(shown.menu, r.menu) << r.name;
    EXPECT_EQ(shown.index, r.index) << r.name;
    EXPECT_EQ(shown.text, r.text) << r.name;
    EXPECT_EQ(shown.shortcut, r.shortcut) << r.name;
    EXPECT_EQ(shown.separator, std::string(r.text).empty()) << r.name;
  }
  // Every item has its accessor, typed by its role.
  EXPECT_EQ(w.FileQuit()->Role(), fw::MenuItemRole::Quit);
  EXPECT_EQ(w.EditPreferences()->Role(), fw::MenuItemRole::Preferences);
  EXPECT_EQ(w.AppleAboutKestrovaPhoto()->Role(), fw::MenuItemRole::About);
  EXPECT_TRUE(w.UntitledSeparator()->IsSeparator());
  // One more than the highest index in the table, so an extra item at the end of the menu would
  // show up here.
  EXPECT_EQ(w.HelpMenu()->Items.size(), 6u);
  EXPECT_EQ(w.EditMenu()->Items.size(), 10u);
  EXPECT_EQ(w.FileMenu()->Items.size(), 2u);
  // Quit and the Edit commands get no handler of the program's.
  for (auto item : {w.FileQuit(), w.EditUndo(), w.EditCut(), w.EditCopy(), w.EditPaste(), w.EditClear(),
                    w.EditSelectAll()})
    EXPECT_FALSE(item->Action) << item->Name;
  for (auto item : {w.FileRefresh(), w.EditPreferences(), w.HelpInstructionsTroubleshooting(), w.HelpOpenReadMe(),
                    w.HelpVisitTolvane(), w.AppleAboutKestrovaPhoto()})
    EXPECT_TRUE(item->Action) << item->Name;
}

// Calls the handlers directly, without going through the menu. The program folder is empty in this
// test, so the Read Me command ends in its message box and opens no file.
TEST_F(MainWindowMenusTest, EveryHandlerReturnsFalse) {
  MainWindow& w = MainWindow::Instance();
  EXPECT_FALSE(w._AppleAboutKestrovaPhoto_Action());
  EXPECT_FALSE(w._EditPreferences_Action());
  EXPECT_FALSE(w._HelpVisitTolvane_Action());
  EXPECT_FALSE(w._HelpInstructionsTroubleshooting_Action());
  EXPECT_FALSE(w._FileRefresh_Action());
  EXPECT_FALSE(w._HelpOpenReadMe_Action());
}

// The desktop refuses the next hand-off at once, or once its opener has looked.
void RefuseTheNextHandOff(bool later) {
  // Drops earlier records too, so a test can compare the whole of Messages() with what one round
  // produced.
  fw::testing::DialogScript::Clear();
  if (later) fw::testing::DialogScript::RefuseNextHandOffsLater(1);
  else fw::testing::DialogScript::RefuseNextHandOffs(1);
}

TEST_F(MainWindowMenusTest, WebSiteItemOpensTheSiteInTheBrowser) {
  MainWindow& w = MainWindow::Instance();
  // Picks the item through the menu, which also proves that the item is wired to its handler; the
  // rounds below call the handler itself.
  ASSERT_TRUE(fw::testing::PickMenuItem(w, "HelpVisitTolvane"));
  fw::Application::Instance()->DoEvents(10);
  // An assertion, because the next lines index the first entry.
  ASSERT_EQ(fw::testing::DialogScript::Shown().size(), 1u);
  EXPECT_EQ(fw::testing::DialogScript::Shown()[0].kind, "showurl");
  EXPECT_EQ(fw::testing::DialogScript::Shown()[0].message, "https://www.kestrova-photo.example/");

  // A desktop with no browser, refusing at once or once its opener has
  // looked: a box gives the address.
  for (bool later : {false, true}) {
    RefuseTheNextHandOff(later);
    w._HelpVisitTolvane_Action();
    fw::Thread::Sleep(100);  // the event loop, where a later refusal comes
    // Both entries are expected in this order: the address handed to the desktop, then the box
    // that repeats it after the refusal.
    EXPECT_EQ(fw::testing::DialogScript::Messages(),
              (std::vector<std::string>{"https://www.kestrova-photo.example/",
                                        "The web site could not be opened. It can be found at:\r\r"
                                        "https://www.kestrova-photo.example/"}))
        << (later ? "refused later" : "refused at once");
  }
}

TEST_F(MainWindowMenusTest, ReadMeIsOpenedFromBesideTheProgramThenFromItsResources) {
  MainWindow& w = MainWindow::Instance();
  // Has to exist before Touch writes into it, as opening a file for writing creates no folders.
  std::filesystem::create_directories(appDir + "/resources");
  struct Case {
    bool beside, inResources;
    std::string kind, message;
  };
  // Order of preference: with both files present the one beside the program wins, with that one
  // gone the resources copy is taken, and with neither a box explains.
  const Case cases[] = {
      {true, true, "launch", appDir + "/ReadMe.rtf"},
      {false, true, "launch", appDir + "/resources/ReadMe.rtf"},
      {false, false, "msgbox",
       "The ReadMe is not contained in the same folder as Kestrova Photo. Please put the ReadMe back for this "
       "function to operate properly."},
  };
  for (const Case& c : cases) {
    // Both copies go before a case plants its own, or a file left by the case before could satisfy
    // this one. Removing a file that is not there does no harm.
    std::remove((appDir + "/ReadMe.rtf").c_str());
    std::remove((appDir + "/resources/ReadMe.rtf").c_str());
    if (c.beside) Touch(appDir + "/ReadMe.rtf");
    if (c.inResources) Touch(appDir + "/resources/ReadMe.rtf");
    fw::testing::DialogScript::Clear();
    w._HelpOpenReadMe_Action();
    ASSERT_EQ(fw::testing::DialogScript::Shown().size(), 1u) << c.message;
    EXPECT_EQ(fw::testing::DialogScript::Shown()[0].kind, c.kind);
    EXPECT_EQ(fw::testing::DialogScript::Shown()[0].message, c.message);
  }
  // Nothing on the desktop opens it, at once or once its opener has looked:
  // a box gives the file's place.
  Touch(appDir + "/ReadMe.rtf");
  // Just the copy beside the program exists now, since the last case above planted none, so the
  // path in the box can be no other.
  for (bool later : {false, true}) {
    RefuseTheNextHandOff(later);
    w._HelpOpenReadMe_Action();
    fw::Thread::Sleep(100);  // the event loop, where a later refusal comes
    EXPECT_EQ(fw::testing::DialogScript::Messages(),
              (std::vector<std::string>{appDir + "/ReadMe.rtf", "The ReadMe could not be opened. It is the file:\r\r" +
                                                                    appDir + "/ReadMe.rtf"}))
        << (later ? "refused later" : "refused at once");
  }
}

TEST_F(MainWindowMenusTest, InstructionsItemShowsTheTroubleshootingWindow) {
  MainWindow& w = MainWindow::Instance();
  EXPECT_FALSE(w._HelpInstructionsTroubleshooting_Action());
  ASSERT_TRUE(TroubleshootingWindow::Exists());
  EXPECT_TRUE(TroubleshootingWindow::Instance().IsOpen());
}

TEST_F(MainWindowMenusTest, PreferencesAndAboutShowTheirWindows) {
  MainWindow& w = MainWindow::Instance();
  EXPECT_FALSE(w._EditPreferences_Action());
  ASSERT_TRUE(SettingsWindow::Exists());
  EXPECT_TRUE(SettingsWindow::Instance().IsOpen());
  SettingsWindow::Instance().Close();
  // The about box is modal: the script closes it once it is up.
  EXPECT_FALSE(w._AppleAboutKestrovaPhoto_Action());
  EXPECT_FALSE(AboutBox::Exists());
  // Shows that the box really came up; the check above would also pass if it had never been
  // opened.
  EXPECT_FALSE(fw::testing::DialogScript::Shown().empty());
}

}  // namespace

#include "framework/widgets/MenuBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/Application.h"
#include "framework/widgets/TextArea.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

namespace {

struct ShortcutCase {
  const char* given;
  const char* want;
};

class DesktopShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(DesktopShortcutTest, MacModifiersBecomeThisDesktops) {
  EXPECT_EQ(fw::DesktopShortcut(GetParam().given), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, DesktopShortcutTest,
                         ::testing::Values(ShortcutCase{"Cmd+Q", "Ctrl+Q"}, ShortcutCase{"cmd+z", "Ctrl+z"},
                                           ShortcutCase{"Command+Shift+Z", "Ctrl+Shift+Z"},
                                           ShortcutCase{"Option+Cmd+A", "Alt+Ctrl+A"},
                                           ShortcutCase{"Ctrl+R", "Ctrl+R"}, ShortcutCase{"Cmd++", "Ctrl++"},
                                           // A key named like a modifier is still the key.
                                           ShortcutCase{"Shift+Cmd", "Shift+Cmd"}, ShortcutCase{"Q", "Q"},
                                           ShortcutCase{"", ""}));

fw::Ref<fw::MenuItem> Named(fw::Ref<fw::MenuItem> item, const std::string& name) {
  item->Name = name;
  return item;
}

TEST(MenuBarFindTest, ItemsAreFoundByNameAnywhereInTheTree) {
  fw::MenuBar bar;
  auto file = bar.Append(Named(std::make_shared<fw::MenuItem>("&File"), "FileMenu"));
  auto recent = file->Append(Named(std::make_shared<fw::MenuItem>("Recent"), "FileRecent"));
  auto deep = recent->Append(Named(std::make_shared<fw::MenuItem>("One"), "RecentOne"));
  auto help = bar.Append(Named(std::make_shared<fw::MenuItem>("Help"), "HelpMenu"));
  auto about = help->Append(Named(std::make_shared<fw::AppleMenuItem>("About..."), "About"));
  file->Append(Named(std::make_shared<fw::MenuItem>("Twin"), "Twin"));
  help->Append(Named(std::make_shared<fw::MenuItem>("Twin too"), "Twin"));
  bar.Append(fw::Ref<fw::MenuItem>());  // nothing appended
  file->Append(fw::Ref<fw::MenuItem>());

  EXPECT_EQ(bar.Menus.size(), 2u);
  EXPECT_EQ(file->Items.size(), 2u);
  EXPECT_EQ(bar.Item("FileMenu"), file);
  EXPECT_EQ(bar.Item("RecentOne"), deep);
  EXPECT_EQ(bar.Item("About"), about);
  EXPECT_EQ(bar.Item("About")->Role(), fw::MenuItemRole::About);
  EXPECT_EQ(bar.Item("Twin")->Text, "Twin");  // the first one, depth first
  EXPECT_EQ(file->Item("RecentOne"), deep);
  EXPECT_EQ(file->Item("About"), nullptr);  // not under this menu
  EXPECT_EQ(bar.Item("Missing"), nullptr);
  // Unnamed items (separators) are never found by the empty name.
  file->Append("-");
  EXPECT_EQ(bar.Item(""), nullptr);
}

// Lets the top-level event loop turn once, so that windows earlier tests
// dropped while open are deleted and the next one opened shows the bar.
void TurnTheMainLoop() {
  fw::Application quitter;
  int argc = 0;
  fw::Runtime runtime(argc, nullptr);  // the test main's platform is reused
  fw::Timer t;
  t.SetPeriod(0);
  t.Action = [&] { quitter.Quit(0); };
  t.SetMode(fw::Timer::ModeSingle);
  runtime.Run();
}

// A bar laid out as the program's, on the open document window.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TurnTheMainLoop();
    app = std::make_unique<fw::Application>();
    auto file = bar->Append(Named(std::make_shared<fw::MenuItem>("&File"), "FileMenu"));
    file->Append(Named(std::make_shared<fw::MenuItem>("Refresh"), "FileRefresh"));
    file->Append(Named(std::make_shared<fw::QuitMenuItem>("&Quit", "Cmd+Q"), "FileQuit"));
    auto edit = bar->Append(Named(std::make_shared<fw::MenuItem>("&Edit"), "EditMenu"));
    edit->Append(Named(std::make_shared<fw::MenuItem>("&Undo", "Cmd+Z"), "EditUndo"));
    edit->Append(Named(std::make_shared<fw::MenuItem>("-"), "EditSeparator"));
    edit->Append(Named(std::make_shared<fw::PrefsMenuItem>("Preferences..."), "EditPreferences"));
    auto help = bar->Append(Named(std::make_shared<fw::MenuItem>("Help"), "HelpMenu"));
    help->Append(Named(std::make_shared<fw::MenuItem>("Instructions && Troubleshooting..."), "HelpInstructions"));
    help->Append(Named(std::make_shared<fw::AppleMenuItem>("About Kestrova Photo..."), "HelpAbout"));
    app->SetMenuBar(bar);
    w = std::make_unique<fw::Window>();
    w->Open();
  }
  void TearDown() override { w->Close(); }

  fw::Ref<fw::MenuItem> Item(const std::string& name) { return bar->Item(name); }

  std::unique_ptr<fw::Application> app;
  fw::Ref<fw::MenuBar> bar = std::make_shared<fw::MenuBar>();
  std::unique_ptr<fw::Window> w;
};

struct PlaceCase {
  const char* name;
  const char* menu;
  int index;
  const char* text;
  const char* shortcut;
  bool separator;
};

TEST_F(MenuBarTest, ItemsShowWhereTheyWereAppended) {
  // Quit, Preferences and About stay in File, Edit and Help; Cmd shortcuts show as Ctrl.
  const PlaceCase cases[] = {
      {"FileRefresh", "&File", 0, "Refresh", "", false},
      {"FileQuit", "&File", 1, "&Quit", "Ctrl+Q", false},
      {"EditUndo", "&Edit", 0, "&Undo", "Ctrl+Z", false},
      {"EditSeparator", "&Edit", 1, "", "", true},
      {"EditPreferences", "&Edit", 2, "Preferences...", "", false},
      {"HelpInstructions", "Help", 0, "Instructions && Troubleshooting...", "", false},
      {"HelpAbout", "Help", 1, "About Kestrova Photo...", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = fw::testing::ShownItem(*w, c.name);
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.menu, c.menu);
    EXPECT_EQ(shown.index, c.index);
    EXPECT_EQ(shown.separator, c.separator);
    if (!c.separator) {
      EXPECT_EQ(shown.text, c.text);
    }
    EXPECT_EQ(shown.shortcut, c.shortcut);
    // Undo without an action of its own is the desktop's: no text control has the focus.
    EXPECT_EQ(shown.enabled, std::string(c.name) != "EditUndo");
    EXPECT_FALSE(shown.checked);
  }
  EXPECT_TRUE(fw::testing::ShownItem(*w, "HelpMenu").found);
  EXPECT_FALSE(fw::testing::ShownItem(*w, "Missing").found);
}

TEST_F(MenuBarTest, ActionRunsFromTheEventLoopAfterThePick) {
  int runs = 0;
  Item("FileRefresh")->Action = [&] { ++runs; };
  ASSERT_TRUE(fw::testing::PickMenuItem(*w, "FileRefresh"));
  EXPECT_EQ(runs, 0);  // not inside the pick
  app->DoEvents();
  EXPECT_EQ(runs, 1);
  app->DoEvents();
  EXPECT_EQ(runs, 1);
  // Menus, separators and unknown names cannot be picked.
  EXPECT_FALSE(fw::testing::PickMenuItem(*w, "FileMenu"));
  EXPECT_FALSE(fw::testing::PickMenuItem(*w, "EditSeparator"));
  EXPECT_FALSE(fw::testing::PickMenuItem(*w, "Missing"));
}

TEST_F(MenuBarTest, ShortcutsRunTheirItem) {
  int undos = 0;
  Item("EditUndo")->Action = [&] { ++undos; };
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Ctrl+Z"));
  app->DoEvents();
  EXPECT_EQ(undos, 1);
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Cmd+Z"));  // the Mac's spelling of the same keys
  app->DoEvents();
  EXPECT_EQ(undos, 2);
  EXPECT_FALSE(fw::testing::PressShortcut(*w, "Ctrl+K"));  // no item has it
  EXPECT_FALSE(fw::testing::PressShortcut(*w, ""));
  app->DoEvents();
  EXPECT_EQ(undos, 2);
}

TEST_F(MenuBarTest, EnablingAndCheckingShowOnTheBuiltMenus) {
  int runs = 0;
  auto undo = Item("EditUndo");
  undo->Action = [&] { ++runs; };

  undo->SetEnabled(false);
  EXPECT_FALSE(fw::testing::ShownItem(*w, "EditUndo").enabled);
  EXPECT_FALSE(fw::testing::PickMenuItem(*w, "EditUndo"));
  EXPECT_FALSE(fw::testing::PressShortcut(*w, "Ctrl+Z"));
  app->DoEvents();
  EXPECT_EQ(runs, 0);

  undo->SetEnabled(true);
  EXPECT_TRUE(fw::testing::ShownItem(*w, "EditUndo").enabled);
  EXPECT_TRUE(fw::testing::PressShortcut(*w, "Ctrl+Z"));
  app->DoEvents();
  EXPECT_EQ(runs, 1);

  undo->SetChecked(true);
  EXPECT_TRUE(fw::testing::ShownItem(*w, "EditUndo").checked);
  undo->SetChecked(false);
  EXPECT_FALSE(fw::testing::ShownItem(*w, "EditUndo").checked);

  // A disabled menu title shows so too.
  Item("HelpMenu")->SetEnabled(false);
  EXPECT_FALSE(fw::testing::ShownItem(*w, "HelpMenu").enabled);
}

TEST_F(MenuBarTest, StateSetBeforeTheBarIsShownIsKept) {
  w->Close();
  Item("FileRefresh")->SetEnabled(false);
  Item("HelpAbout")->SetChecked(true);
  fw::Window other;
  other.Open();  // builds the bar anew
  EXPECT_FALSE(fw::testing::ShownItem(other, "FileRefresh").enabled);
  EXPECT_TRUE(fw::testing::ShownItem(other, "HelpAbout").checked);
  other.Close();
}

TEST_F(MenuBarTest, QuitWithoutAnActionQuitsTheApplication) {
  ASSERT_FALSE(app->QuitRequested());
  ASSERT_TRUE(fw::testing::PressShortcut(*w, "Ctrl+Q"));
  EXPECT_FALSE(app->QuitRequested());  // from the event loop, not inside the key press
  app->DoEvents();
  EXPECT_TRUE(app->QuitRequested());
  // The quit asked for here must not end a later test's event loop.
  int argc = 0;
  fw::Runtime again(argc, nullptr);
}

// A sheet over the window with the bar (a load's progress), or a dialog,
// takes the keys: Quit still reaches the application from there.
TEST_F(MenuBarTest, QuitShortcutWorksFromASheetOrADialog) {
  for (fw::WindowFrame frame : {fw::WindowFrame::Sheet, fw::WindowFrame::MovableModal}) {
    SCOPED_TRACE(static_cast<int>(frame));
    fw::Window over;
    over.SetFrame(frame);
    over.ShowModalWithin(*w);
    ASSERT_TRUE(fw::testing::PressShortcut(over, "Ctrl+Q"));
    app->DoEvents();
    EXPECT_TRUE(app->QuitRequested());
    over.Close();
    // A fresh application for the next frame; the quit must not end a later loop.
    app.reset();
    int argc = 0;
    fw::Runtime again(argc, nullptr);
    app = std::make_unique<fw::Application>();
    app->SetMenuBar(bar);
  }
}

TEST_F(MenuBarTest, QuitWithAnActionRunsOnlyTheAction) {
  int runs = 0;
  Item("FileQuit")->Action = [&] { ++runs; };
  ASSERT_TRUE(fw::testing::PickMenuItem(*w, "FileQuit"));
  app->DoEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(app->QuitRequested());
}

TEST_F(MenuBarTest, ItemDroppedAfterThePickDoesNothing) {
  bool ran = false;
  auto edit = Item("EditMenu");
  auto prefs = Item("EditPreferences");
  prefs->Action = [&] { ran = true; };
  ASSERT_TRUE(fw::testing::PickMenuItem(*w, "EditPreferences"));
  edit->Items.pop_back();
  prefs.reset();  // the bar held the last reference
  app->DoEvents();
  EXPECT_FALSE(ran);
}

TEST_F(MenuBarTest, ItemDisabledAfterThePickDoesNotRun) {
  bool ran = false;
  auto refresh = Item("FileRefresh");
  refresh->Action = [&] { ran = true; };
  ASSERT_TRUE(fw::testing::PickMenuItem(*w, "FileRefresh"));
  refresh->SetEnabled(false);
  app->DoEvents();
  EXPECT_FALSE(ran);
}

// The Edit menu's standard items, as the desktop's own: each enabled only
// while a text control that can do it has the focus, and then done there.
TEST(EditCommandsTest, FollowTheFocusedTextControl) {
  fw::Application app;
  auto bar = std::make_shared<fw::MenuBar>();
  auto edit = bar->Append(Named(std::make_shared<fw::MenuItem>("&Edit"), "EditMenu"));
  const char* names[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};
  for (const char* name : names) edit->Append(Named(std::make_shared<fw::MenuItem>(name), name));
  app.SetMenuBar(bar);
  fw::Window w;
  w.SetWidth(300);
  w.SetHeight(200);
  fw::TextArea text(w, 10, 10, 200, 80);
  fw::TextArea readOnly(w, 10, 100, 200, 80);
  readOnly.ReadOnly = true;
  readOnly.SetText("look only");
  w.Open();
  fw::testing::Activate(w);
  auto enabled = [&] {
    std::string on;
    for (const char* name : names)
      if (fw::testing::ShownItem(w, name).enabled) on += std::string(on.empty() ? "" : " ") + (name + 4);
    return on;
  };
  auto pick = [&](const char* name) {
    const bool picked = fw::testing::PickMenuItem(w, name);
    app.DoEvents();
    return picked;
  };
  EXPECT_EQ(enabled(), "");  // no text control has the focus
  EXPECT_FALSE(pick("EditSelectAll"));

  text.SetTakesFocus(true);
  text.SetFocus();
  ASSERT_TRUE(text.HasFocus());
  EXPECT_EQ(enabled(), "");  // an empty field: nothing to select, copy or undo
  text.SetText("hello");
  EXPECT_EQ(enabled(), "SelectAll");
  EXPECT_TRUE(pick("EditSelectAll"));
  EXPECT_EQ(enabled(), "Cut Copy Clear SelectAll");
  EXPECT_TRUE(pick("EditCopy"));
  EXPECT_EQ(enabled(), "Cut Copy Paste Clear SelectAll");
  EXPECT_TRUE(pick("EditClear"));
  EXPECT_EQ(text.Text(), "");
  EXPECT_EQ(enabled(), "Undo Paste");
  EXPECT_TRUE(pick("EditUndo"));
  EXPECT_EQ(text.Text(), "hello");
  EXPECT_TRUE(pick("EditSelectAll"));
  EXPECT_TRUE(pick("EditCut"));
  EXPECT_EQ(text.Text(), "");
  EXPECT_TRUE(pick("EditPaste"));
  EXPECT_TRUE(pick("EditPaste"));
  EXPECT_EQ(text.Text(), "hellohello");

  // A field that only shows its text: it can be selected and copied, not changed.
  readOnly.SetTakesFocus(true);
  readOnly.SetFocus();
  ASSERT_TRUE(readOnly.HasFocus());
  EXPECT_EQ(enabled(), "SelectAll");
  EXPECT_TRUE(pick("EditSelectAll"));
  EXPECT_EQ(enabled(), "Copy SelectAll");
  EXPECT_FALSE(pick("EditClear"));
  EXPECT_EQ(readOnly.Text(), "look only");
  w.Close();
}

}  // namespace

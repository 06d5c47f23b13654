/*
 * Builds the application's menu bar once and hands out that same bar on later calls. The
 * constructor runs the three builders in turn, and their order fixes the order of the menus. Each
 * builder first appends a titled menu, then uses AddTo to find that menu by name and fill it.
 */
#include "ui/MenuBar1.h"

#include <memory>
#include <string>

#include "library/Module1.h"

namespace {

// Item picks the class to build, so the quit, preferences and about entries can be special types
// while the caller still gets a plain menu item reference.
template <class Item = fw::MenuItem>
fw::Ref<fw::MenuItem> Make(const char* name, const std::string& text, const char* shortcut = "") {
  auto item = std::make_shared<Item>(text, shortcut);
  item->Name = name;
  return item;
}

}  // namespace

MenuBar1::MenuBar1() {
  Untitled0();
  Untitled1();
  Untitled2();
}

fw::Ref<MenuBar1> MenuBar1::Instance() {
  static fw::Ref<MenuBar1> bar = std::make_shared<MenuBar1>();
  return bar;
}

// The menu must already be on the bar: when its name is not found, the item is dropped without any
// message.
void MenuBar1::AddTo(const char* menuName, fw::Ref<fw::MenuItem> item) {
  if (auto menu = Item(menuName)) menu->Append(std::move(item));
}

void MenuBar1::Untitled0() {
  Append(Make("FileMenu", "&File"));
  AddTo("FileMenu", Make("FileRefresh", "Refresh"));
  AddTo("FileMenu", Make<fw::QuitMenuItem>("FileQuit", "&Quit", "Cmd+Q"));
}

void MenuBar1::Untitled1() {
  Append(Make("EditMenu", "&Edit"));
  AddTo("EditMenu", Make("EditUndo", "&Undo", "Cmd+Z"));
  AddTo("EditMenu", Make("UntitledMenu1", "-"));
  AddTo("EditMenu", Make("EditCut", "Cu&t", "Cmd+X"));
  AddTo("EditMenu", Make("EditCopy", "&Copy", "Cmd+C"));
  AddTo("EditMenu", Make("EditPaste", "&Paste", "Cmd+V"));
  AddTo("EditMenu", Make("EditClear", "&Delete"));
  AddTo("EditMenu", Make("UntitledMenu0", "-"));
  AddTo("EditMenu", Make("EditSelectAll", "Select &All", "Cmd+A"));
  AddTo("EditMenu", Make("UntitledSeparator1", "-"));
  AddTo("EditMenu", Make<fw::PrefsMenuItem>("EditPreferences", "Preferences..."));
}

void MenuBar1::Untitled2() {
  Append(Make("HelpMenu", "Help"));
  AddTo("HelpMenu", Make("HelpInstructionsTroubleshooting", "Instructions && Troubleshooting..."));
  AddTo("HelpMenu", Make("HelpOpenReadMe", "Open Read Me..."));
  AddTo("HelpMenu", Make("UntitledSeparator", "-"));
  // The text is asked for once, while the bar is being built.
  AddTo("HelpMenu", Make("HelpVisitTolvane", Module1::MakerWebHost()));
  AddTo("HelpMenu", Make("UntitledSeparator0", "-"));
  AddTo("HelpMenu", Make<fw::AppleMenuItem>("AppleAboutKestrovaPhoto", "About Kestrova Photo..."));
}

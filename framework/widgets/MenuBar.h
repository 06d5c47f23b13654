#pragma once
// A menu bar with menus of items, found by name.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Object.h"

namespace fw {

class Window;

// What an item stands for beyond its own menu. On this desktop every item
// stays where it was appended (Quit in File, Preferences in Edit, About in Help).
enum class MenuItemRole { None, Quit, Preferences, About };

class MenuItem {
 public:
  explicit MenuItem(std::string text, std::string shortcut = "") : Text(std::move(text)), Shortcut(std::move(shortcut)) {}
  virtual ~MenuItem() = default;

  std::string Name;  // how the bar finds the item; empty for none
  // "&" before a letter marks the access key, "&&" shows one "&", "-" makes a separator line.
  std::string Text;
  // e.g. "Ctrl+R"; the Mac's "Cmd+R" is taken as "Ctrl+R" (DesktopShortcut).
  std::string Shortcut;
  // Runs from the event loop once the pick is over (the menu has closed).
  // A Quit item without one quits the application. Items named EditUndo,
  // EditCut, EditCopy, EditPaste, EditClear and EditSelectAll without one are
  // the desktop's editing commands: enabled only while a text control that
  // can do it has the focus, and then done there.
  std::function<void()> Action;
  std::vector<Ref<MenuItem>> Items;  // a submenu or a menu's items

  // Changes show at once on the menus already built.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  MenuItemRole Role() const { return role_; }
  bool IsSeparator() const { return Text == "-"; }

  Ref<MenuItem> Append(const std::string& text, const std::string& shortcut = "");
  // Appends item (nothing for nullptr) and returns it.
  Ref<MenuItem> Append(Ref<MenuItem> item);
  // The first item named name among the items and their submenus, depth first; nullptr if none.
  Ref<MenuItem> Item(const std::string& name) const;

 protected:
  MenuItemRole role_ = MenuItemRole::None;

 private:
  bool enabled_ = true;
  bool checked_ = false;
  bool checkable_ = false;  // once checked, the item keeps room for its mark
  friend struct MenuItemAccess;
};

// The application's own items: Quit, Preferences and About.
class QuitMenuItem : public MenuItem {
 public:
  explicit QuitMenuItem(std::string text, std::string shortcut = "") : MenuItem(std::move(text), std::move(shortcut)) {
    role_ = MenuItemRole::Quit;
  }
};

class PrefsMenuItem : public MenuItem {
 public:
  explicit PrefsMenuItem(std::string text, std::string shortcut = "")
      : MenuItem(std::move(text), std::move(shortcut)) {
    role_ = MenuItemRole::Preferences;
  }
};

class AppleMenuItem : public MenuItem {
 public:
  explicit AppleMenuItem(std::string text, std::string shortcut = "")
      : MenuItem(std::move(text), std::move(shortcut)) {
    role_ = MenuItemRole::About;
  }
};

class MenuBar {
 public:
  virtual ~MenuBar() = default;
  std::vector<Ref<MenuItem>> Menus;
  Ref<MenuItem> Append(const std::string& title);
  // Appends a menu's title item (nothing for nullptr) and returns it.
  Ref<MenuItem> Append(Ref<MenuItem> menu);
  // The first item named name in the whole tree (menus first); nullptr if none or name is empty.
  Ref<MenuItem> Item(const std::string& name) const;
};

// The shortcut as this desktop writes it: the Mac's "Cmd+" (or "Command+")
// becomes "Ctrl+" and "Option+" becomes "Alt+", in any letter case; every
// other part stays as given, and "" stays "".
std::string DesktopShortcut(const std::string& shortcut);

}  // namespace fw

#pragma once
// A menu bar with menus of items.
#include <functional>
#include <string>
#include <vector>

#include "framework/Object.h"

namespace fw {

class MenuItem {
 public:
  explicit MenuItem(std::string text, std::string shortcut = "") : Text(std::move(text)), Shortcut(std::move(shortcut)) {}
  std::string Text;
  std::string Shortcut;  // e.g. "Ctrl+R"
  bool Enabled = true;
  std::function<void()> Action;
  std::vector<Ref<MenuItem>> Items;  // a submenu or a menu's items
  Ref<MenuItem> Append(const std::string& text, const std::string& shortcut = "");
};

class MenuBar {
 public:
  std::vector<Ref<MenuItem>> Menus;
  Ref<MenuItem> Append(const std::string& title);
};

}  // namespace fw

#pragma once
// The application's menu bar, File, Edit and Help, made on first use. Its
// items are found by name; the main window binds the program's six commands.
#include "framework/widgets/MenuBar.h"
#include "framework/core/Object.h"

class MenuBar1 : public fw::MenuBar {
 public:
  MenuBar1();

  // The one menu bar, made on the first call.
  static fw::Ref<MenuBar1> Instance();

 private:
  void Untitled0();  // File
  void Untitled1();  // Edit
  void Untitled2();  // Help
  // Appends item to the menu whose title item is named menuName.
  void AddTo(const char* menuName, fw::Ref<fw::MenuItem> item);
};

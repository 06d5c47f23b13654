#include "ui/MenuBar1.h"

fw::Ref<fw::MenuBar> MenuBar1() {
  // Its File, Edit and Help menus come with the main window's menus.
  static fw::Ref<fw::MenuBar> bar = std::make_shared<fw::MenuBar>();
  return bar;
}

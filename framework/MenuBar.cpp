/*
 * Holds a tree of menu items and turns it into a QMenuBar. BuildMenuBar walks the top menus and
 * FillMenu recurses through their items; texts, shortcuts and enabled states are copied at build
 * time, while a click consults the live item. A separate listener list serves
 * NotifyMenuBarChanged.
 */
#include "framework/MenuBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "framework/GuiBridge.h"
#include "framework/QtBridge.h"

namespace fw {

Ref<MenuItem> MenuItem::Append(const std::string& text, const std::string& shortcut) {
  auto item = std::make_shared<MenuItem>(text, shortcut);
  Items.push_back(item);
  return item;
}

Ref<MenuItem> MenuBar::Append(const std::string& title) {
  auto item = std::make_shared<MenuItem>(title);
  Menus.push_back(item);
  return item;
}

namespace internal {

namespace {

void FillMenu(QMenu* menu, const MenuItem& parent) {
  for (const auto& item : parent.Items) {
    if (!item) continue;
    if (item->Text == "-") {
      menu->addSeparator();
      continue;
    }
    // An item with children becomes a submenu; its own Shortcut and Action are not consulted.
    if (!item->Items.empty()) {
      QMenu* sub = menu->addMenu(ToQ(item->Text));
      sub->setEnabled(item->Enabled);
      FillMenu(sub, *item);
      continue;
    }
    QAction* a = menu->addAction(ToQ(item->Text));
    if (!item->Shortcut.empty()) a->setShortcut(QKeySequence(ToQ(item->Shortcut)));
    a->setEnabled(item->Enabled);
    // The item may be changed or dropped after the bar is built: hold it weakly.
    std::weak_ptr<MenuItem> weak = item;
    // Action is looked up at the click, so replacing it needs no rebuild.
    QObject::connect(a, &QAction::triggered, a, [weak] {
      if (auto it = weak.lock())
        if (it->Enabled && it->Action) it->Action();
    });
  }
}

std::map<int, MenuBarListener>& Listeners() {
  // Never destroyed: windows held in statics leave the list during exit.
  static auto* m = new std::map<int, MenuBarListener>;
  return *m;
}

}  // namespace

QMenuBar* BuildMenuBar(const MenuBar& bar, QWidget* parent) {
  auto* qbar = new QMenuBar(parent);
  qbar->setNativeMenuBar(false);
  for (const auto& menu : bar.Menus) {
    if (!menu) continue;
    QMenu* m = qbar->addMenu(ToQ(menu->Text));
    m->setEnabled(menu->Enabled);
    FillMenu(m, *menu);
  }
  return qbar;
}

int AddMenuBarListener(MenuBarListener l) {
  // Ids start at 1 and are not reused after a removal.
  static int next = 0;
  Listeners()[++next] = std::move(l);
  return next;
}

void RemoveMenuBarListener(int id) { Listeners().erase(id); }

void NotifyMenuBarChanged() {
  // Runs over a copy because a listener may add or remove entries; the count check skips those
  // removed earlier in the round, and new ones wait for the next.
  auto copy = Listeners();
  for (auto& [id, l] : copy)
    if (Listeners().count(id)) l();
}

}  // namespace internal
}  // namespace fw

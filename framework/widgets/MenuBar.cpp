#include "framework/widgets/MenuBar.h"
#include "framework/widgets/TestHooks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <map>

#include "framework/core/Application.h"
#include "framework/core/CaseBlind.h"
#include "framework/paint/PaintBridge_p.h"
#include "framework/widgets/GuiBridge_p.h"

// Qt's own hook for delivering a key press to the shortcut map, as a real key does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace fw {

struct MenuItemAccess {
  static bool Checkable(const MenuItem& m) { return m.checkable_; }
  static void SetCheckable(MenuItem& m) { m.checkable_ = true; }
};

namespace {

// The native actions built for each item, so later changes reach them. The
// weak item tells a live item from a dead one that had the same address.
struct BuiltAction {
  std::weak_ptr<const MenuItem> item;
  QPointer<QAction> action;
};
std::multimap<const MenuItem*, BuiltAction>& Built() {
  // Never destroyed: items held in statics change during exit.
  static auto* m = new std::multimap<const MenuItem*, BuiltAction>;
  return *m;
}

void ForgetDeadActions() {
  auto& b = Built();
  for (auto it = b.begin(); it != b.end();)
    it = (it->second.action && !it->second.item.expired()) ? std::next(it) : b.erase(it);
}

// The desktop's standard editing commands, by the names its menus give them:
// an item of these names with no Action of its own is enabled only while a
// text control that can do it has the focus, and then does it there.
enum class EditCommand { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

EditCommand EditCommandOf(const MenuItem& item) {
  if (item.IsSeparator()) return EditCommand::None;
  static const std::map<std::string, EditCommand> names = {
      {"EditUndo", EditCommand::Undo},   {"EditCut", EditCommand::Cut},     {"EditCopy", EditCommand::Copy},
      {"EditPaste", EditCommand::Paste}, {"EditClear", EditCommand::Clear}, {"EditSelectAll", EditCommand::SelectAll}};
  auto it = names.find(item.Name);
  return it == names.end() ? EditCommand::None : it->second;
}

// The control with the keyboard focus: the application's, else that of the
// active window (a window the platform has not activated yet keeps one too).
QWidget* FocusedWidget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  QWidget* active = QApplication::activeWindow();
  return active ? active->focusWidget() : nullptr;
}

bool ClipboardHasText() {
  const QClipboard* clip = QGuiApplication::clipboard();
  return clip && !clip->text().isEmpty();
}

// Whether the focused text control can do c now, and doing it when act is set.
bool EditInFocus(EditCommand c, bool act) {
  QWidget* w = FocusedWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    const bool writable = !line->isReadOnly(), shown = line->echoMode() == QLineEdit::Normal;
    const bool selected = line->hasSelectedText();
    switch (c) {
      case EditCommand::Undo: if (!(writable && line->isUndoAvailable())) return false; if (act) line->undo(); return true;
      case EditCommand::Cut: if (!(writable && shown && selected)) return false; if (act) line->cut(); return true;
      case EditCommand::Copy: if (!(shown && selected)) return false; if (act) line->copy(); return true;
      case EditCommand::Paste: if (!(writable && ClipboardHasText())) return false; if (act) line->paste(); return true;
      case EditCommand::Clear: if (!(writable && selected)) return false; if (act) line->del(); return true;
      case EditCommand::SelectAll: if (line->text().isEmpty()) return false; if (act) line->selectAll(); return true;
      case EditCommand::None: return false;
    }
  }
  QTextEdit* rich = qobject_cast<QTextEdit*>(w);
  QPlainTextEdit* plain = qobject_cast<QPlainTextEdit*>(w);
  if (!rich && !plain) return false;
  const bool writable = rich ? !rich->isReadOnly() : !plain->isReadOnly();
  QTextCursor cursor = rich ? rich->textCursor() : plain->textCursor();
  QTextDocument* doc = rich ? rich->document() : plain->document();
  const bool selected = cursor.hasSelection();
  switch (c) {
    case EditCommand::Undo:
      if (!(writable && doc->isUndoAvailable())) return false;
      if (act) rich ? rich->undo() : plain->undo();
      return true;
    case EditCommand::Cut:
      if (!(writable && selected)) return false;
      if (act) rich ? rich->cut() : plain->cut();
      return true;
    case EditCommand::Copy:
      if (!selected) return false;
      if (act) rich ? rich->copy() : plain->copy();
      return true;
    case EditCommand::Paste:
      if (!(writable && (rich ? rich->canPaste() : plain->canPaste()))) return false;
      if (act) rich ? rich->paste() : plain->paste();
      return true;
    case EditCommand::Clear:
      if (!(writable && selected)) return false;
      if (act) {
        cursor.removeSelectedText();
        rich ? rich->setTextCursor(cursor) : plain->setTextCursor(cursor);
      }
      return true;
    case EditCommand::SelectAll:
      if (doc->isEmpty()) return false;
      if (act) rich ? rich->selectAll() : plain->selectAll();
      return true;
    case EditCommand::None: break;
  }
  return false;
}

void ApplyToAllBuilt();

// Follows the focus and what the focused text control holds, so the standard
// items' enabled state is always that of the moment.
class EditCommandWatcher : public QObject {
 public:
  static void Start() {
    static EditCommandWatcher* watcher = nullptr;
    if (watcher || !QApplication::instance()) return;
    watcher = new EditCommandWatcher;
    watcher->setParent(QApplication::instance());
    QObject::connect(qApp, &QApplication::focusChanged, watcher, [](QWidget*, QWidget* now) { Watch(now); });
    // Before a key is matched against the shortcuts, the items are brought up to date.
    QApplication::instance()->installEventFilter(watcher);
    if (QClipboard* clip = QGuiApplication::clipboard())
      QObject::connect(clip, &QClipboard::dataChanged, watcher, [] { ApplyToAllBuilt(); });
  }

  // The control Watch follows, so a focus that came without a focus event is taken up too.
  static QPointer<QWidget>& Watched() {
    static QPointer<QWidget> w;
    return w;
  }

  static void Refresh() {
    QWidget* now = FocusedWidget();
    if (now != Watched().data()) Watch(now);
    else ApplyToAllBuilt();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) Refresh();
    return QObject::eventFilter(o, e);
  }

 private:
  static void Watch(QWidget* w) {
    Watched() = w;
    static QMetaObject::Connection links[3];
    for (auto& l : links) QObject::disconnect(l);
    auto refresh = [] { ApplyToAllBuilt(); };
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      links[0] = QObject::connect(line, &QLineEdit::selectionChanged, line, refresh);
      links[1] = QObject::connect(line, &QLineEdit::textChanged, line, refresh);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
      links[0] = QObject::connect(rich, &QTextEdit::selectionChanged, rich, refresh);
      links[1] = QObject::connect(rich, &QTextEdit::textChanged, rich, refresh);
      links[2] = QObject::connect(rich, &QTextEdit::undoAvailable, rich, refresh);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      links[0] = QObject::connect(plain, &QPlainTextEdit::selectionChanged, plain, refresh);
      links[1] = QObject::connect(plain, &QPlainTextEdit::textChanged, plain, refresh);
      links[2] = QObject::connect(plain, &QPlainTextEdit::undoAvailable, plain, refresh);
    }
    ApplyToAllBuilt();
  }
};

void RefreshEditCommands() { EditCommandWatcher::Refresh(); }

void Apply(const MenuItem& item, QAction* a) {
  const EditCommand edit = item.Action ? EditCommand::None : EditCommandOf(item);
  a->setEnabled(item.Enabled() && (edit == EditCommand::None || EditInFocus(edit, false)));
  a->setCheckable(MenuItemAccess::Checkable(item));
  a->setChecked(item.Checked());
}

void ApplyToBuilt(const MenuItem& item) {
  auto range = Built().equal_range(&item);
  for (auto it = range.first; it != range.second; ++it) {
    QAction* a = it->second.action.data();
    if (a && it->second.item.lock().get() == &item) Apply(item, a);
  }
}

void ApplyToAllBuilt() {
  for (auto& [item, built] : Built()) {
    auto live = built.item.lock();
    if (live && built.action && EditCommandOf(*live) != EditCommand::None) Apply(*live, built.action.data());
  }
}

Ref<MenuItem> FindIn(const std::vector<Ref<MenuItem>>& items, const std::string& name) {
  for (const auto& it : items) {
    if (!it) continue;
    if (it->Name == name) return it;
    if (auto found = FindIn(it->Items, name)) return found;
  }
  return nullptr;
}

Ref<MenuItem> QuitItemIn(const std::vector<Ref<MenuItem>>& items) {
  for (const auto& it : items) {
    if (!it) continue;
    if (it->Role() == MenuItemRole::Quit) return it;
    if (auto found = QuitItemIn(it->Items)) return found;
  }
  return nullptr;
}

}  // namespace

void MenuItem::SetEnabled(bool e) {
  enabled_ = e;
  ApplyToBuilt(*this);
}

void MenuItem::SetChecked(bool c) {
  checked_ = c;
  if (c) checkable_ = true;
  ApplyToBuilt(*this);
}

Ref<MenuItem> MenuItem::Append(const std::string& text, const std::string& shortcut) {
  return Append(std::make_shared<MenuItem>(text, shortcut));
}

Ref<MenuItem> MenuItem::Append(Ref<MenuItem> item) {
  if (item) Items.push_back(item);
  return item;
}

Ref<MenuItem> MenuItem::Item(const std::string& name) const {
  if (name.empty()) return nullptr;
  return FindIn(Items, name);
}

Ref<MenuItem> MenuBar::Append(const std::string& title) { return Append(std::make_shared<MenuItem>(title)); }

Ref<MenuItem> MenuBar::Append(Ref<MenuItem> menu) {
  if (menu) Menus.push_back(menu);
  return menu;
}

Ref<MenuItem> MenuBar::Item(const std::string& name) const {
  if (name.empty()) return nullptr;
  return FindIn(Menus, name);
}

std::string DesktopShortcut(const std::string& shortcut) {
  // Modifiers are every part but the last; a trailing "+" is the plus key itself.
  std::string out;
  size_t start = 0;
  while (start < shortcut.size()) {
    size_t plus = shortcut.find('+', start);
    if (plus == std::string::npos || plus + 1 >= shortcut.size()) {
      out += shortcut.substr(start);
      break;
    }
    std::string part = shortcut.substr(start, plus - start);
    std::string low = FoldedCase(part);
    if (low == "cmd" || low == "command")
      out += "Ctrl";
    else if (low == "option" || low == "opt")
      out += "Alt";
    else
      out += part;
    out += '+';
    start = plus + 1;
  }
  return out;
}

namespace internal {

namespace {

// Runs the item's action once the menu has closed, from the event loop.
void Pick(const std::weak_ptr<MenuItem>& weak) {
  QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
    auto it = weak.lock();
    if (!it || !it->Enabled()) return;
    if (const EditCommand edit = it->Action ? EditCommand::None : EditCommandOf(*it); edit != EditCommand::None) {
      EditInFocus(edit, true);
      ApplyToAllBuilt();
    } else if (it->Action) {
      // A copy: the action may replace itself.
      auto action = it->Action;
      action();
    } else if (it->Role() == MenuItemRole::Quit) {
      if (Application* app = Application::Instance()) app->Quit(0);
    }
  });
}

QAction::MenuRole ToRole(MenuItemRole r) {
  switch (r) {
    case MenuItemRole::Quit: return QAction::QuitRole;
    case MenuItemRole::Preferences: return QAction::PreferencesRole;
    case MenuItemRole::About: return QAction::AboutRole;
    case MenuItemRole::None: break;
  }
  // No guessing from the text: an item stays where it was put.
  return QAction::NoRole;
}

void Bind(const Ref<MenuItem>& item, QAction* a) {
  a->setObjectName(ToQ(item->Name));
  a->setMenuRole(ToRole(item->Role()));
  Apply(*item, a);
  Built().emplace(item.get(), BuiltAction{item, a});
}

void FillMenu(QMenu* menu, const MenuItem& parent) {
  for (const auto& item : parent.Items) {
    if (!item) continue;
    if (item->IsSeparator()) {
      QAction* s = menu->addSeparator();
      s->setObjectName(ToQ(item->Name));
      continue;
    }
    if (!item->Items.empty()) {
      QMenu* sub = menu->addMenu(ToQ(item->Text));
      Bind(item, sub->menuAction());
      FillMenu(sub, *item);
      continue;
    }
    QAction* a = menu->addAction(ToQ(item->Text));
    if (!item->Shortcut.empty()) a->setShortcut(QKeySequence(ToQ(DesktopShortcut(item->Shortcut))));
    Bind(item, a);
    // The item may be changed or dropped after the bar is built: hold it weakly.
    std::weak_ptr<MenuItem> weak = item;
    QObject::connect(a, &QAction::triggered, a, [weak] { Pick(weak); });
  }
}

std::map<int, MenuBarListener>& Listeners() {
  // Never destroyed: windows held in statics leave the list during exit.
  static auto* m = new std::map<int, MenuBarListener>;
  return *m;
}

}  // namespace

QMenuBar* BuildMenuBar(const MenuBar& bar, QWidget* parent) {
  ForgetDeadActions();
  EditCommandWatcher::Start();
  auto* qbar = new QMenuBar(parent);
  qbar->setNativeMenuBar(false);
  for (const auto& menu : bar.Menus) {
    if (!menu) continue;
    QMenu* m = qbar->addMenu(ToQ(menu->Text));
    Bind(menu, m->menuAction());
    FillMenu(m, *menu);
    QObject::connect(m, &QMenu::aboutToShow, m, [] { RefreshEditCommands(); });
  }
  return qbar;
}

void AddQuitShortcut(QWidget* window) {
  Application* app = Application::Instance();
  if (!window || !app || !app->MenuBar()) return;
  const QString name = QStringLiteral("kestrova-quit-shortcut");
  for (QAction* a : window->actions())
    if (a->objectName() == name) return;
  Ref<MenuItem> quit = QuitItemIn(app->MenuBar()->Menus);
  if (!quit || quit->Shortcut.empty()) return;
  auto* a = new QAction(window);
  a->setObjectName(name);
  a->setShortcut(QKeySequence(ToQ(DesktopShortcut(quit->Shortcut))));
  a->setShortcutContext(Qt::WindowShortcut);
  window->addAction(a);
  std::weak_ptr<MenuItem> weak = quit;
  QObject::connect(a, &QAction::triggered, a, [weak] { Pick(weak); });
}

int AddMenuBarListener(MenuBarListener l) {
  static int next = 0;
  Listeners()[++next] = std::move(l);
  return next;
}

void RemoveMenuBarListener(int id) { Listeners().erase(id); }

void NotifyMenuBarChanged() {
  auto copy = Listeners();
  for (auto& [id, l] : copy)
    if (Listeners().count(id)) l();
}

}  // namespace internal

namespace testing {

namespace {

QWidget* FrameOf(Window& w) {
  QWidget* content = internal::ContentWidget(w);
  return content ? content->window() : nullptr;
}

QMenuBar* MenuBarOf(Window& w) {
  QWidget* f = FrameOf(w);
  return f ? f->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QAction* ActionOf(Window& w, const std::string& name) {
  QMenuBar* bar = MenuBarOf(w);
  if (!bar || name.empty()) return nullptr;
  QString qname = internal::ToQ(name);
  // The menus' own actions are children of the bar, the items' of their menus.
  for (QAction* a : bar->findChildren<QAction*>())
    if (a->objectName() == qname) return a;
  return nullptr;
}

// The menu that shows a, and a's place in it.
QMenu* HolderOf(QAction* a, int* index) {
  for (QObject* o : a->associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(o);
    if (!menu || menu->menuAction() == a) continue;
    *index = static_cast<int>(menu->actions().indexOf(a));
    return menu;
  }
  return nullptr;
}

}  // namespace

ShownMenuItem ShownItem(Window& w, const std::string& name) {
  // As the menu shows it when it opens.
  RefreshEditCommands();
  ShownMenuItem shown;
  QAction* a = ActionOf(w, name);
  if (!a) return shown;
  shown.found = true;
  if (QMenu* m = HolderOf(a, &shown.index)) shown.menu = internal::FromQ(m->title());
  shown.text = internal::FromQ(a->text());
  shown.shortcut = internal::FromQ(a->shortcut().toString(QKeySequence::PortableText));
  shown.separator = a->isSeparator();
  shown.enabled = a->isEnabled();
  shown.checked = a->isChecked();
  return shown;
}

bool PickMenuItem(Window& w, const std::string& name) {
  RefreshEditCommands();  // the menu opens before the pick
  QAction* a = ActionOf(w, name);
  if (!a || a->isSeparator() || !a->isEnabled() || a->menu()) return false;
  a->trigger();
  return true;
}

bool PressShortcut(Window& w, const std::string& keys) {
  QWidget* f = FrameOf(w);
  if (!f || !f->isVisible()) return false;
  QKeySequence seq(internal::ToQ(DesktopShortcut(keys)));
  if (seq.isEmpty()) return false;
  f->activateWindow();
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(f);
  QT_WARNING_POP
  QKeyCombination key = seq[0];
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != f) target = f;
  return qt_sendShortcutOverrideEvent(target, 0, key.key(), key.keyboardModifiers(), QString(), false, 1);
}

}  // namespace testing
}  // namespace fw

#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "framework/core/Application.h"
#include "framework/widgets/Canvas.h"
#include "framework/widgets/Control.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/widgets/PushButton.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {
Window* gMenuHost = nullptr;  // the document window that shows the application's menu bar
int gOpenWindows = 0;         // opened and not yet closed
}

// Calls the window's protected events for the native side.
struct WindowEvents {
  static void Maximize(Window& w) { w.Event_Maximize(); }
  static void MovedTo(Window& w, int x, int y);
  static void OpenControl(Control& c) { c.Event_Open(); }
  static void SizeChanged(Window& w, int width, int height) { w.SizeChanged(width, height, true); }
  static void Activated(Window& w, bool active) {
    if (!w.opened_) return;
    if (active) w.Event_Activate();
    else w.Event_Deactivate();
  }
  static bool KeyDown(Window& w, const std::string& key) { return w.opened_ && w.Event_KeyDown(key); }
  static void Paint(Window& w, Graphics& g) {
    if (w.opened_) w.Event_Paint(g);
  }
};

namespace {

// The keys with a code of their own, as Event_KeyDown names them.
struct NamedKey {
  int qtKey;
  char code;
};
constexpr NamedKey kNamedKeys[] = {{Qt::Key_Left, 28},   {Qt::Key_Right, 29},  {Qt::Key_Up, 30},
                                   {Qt::Key_Down, 31},   {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
                                   {Qt::Key_Escape, 27}, {Qt::Key_Tab, 9},     {Qt::Key_Backspace, 8},
                                   {Qt::Key_Delete, 127}};

std::string KeyName(const QKeyEvent& e) {
  for (const NamedKey& k : kNamedKeys)
    if (e.key() == k.qtKey) return std::string(1, k.code);
  return internal::FromQ(e.text());
}

// The window's content: the background the window paints itself, under its controls.
class ContentArea : public QWidget {
 public:
  ContentArea(Window& owner, QWidget* parent) : QWidget(parent), owner_(owner) { setAutoFillBackground(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    internal::BeginPaint();
    {
      QPainter p(this);
      auto g = internal::MakePainterGraphics(p, width(), height());
      WindowEvents::Paint(owner_, *g);
    }
    internal::EndPaint();
  }

 private:
  Window& owner_;
};

// Where the pointer was at the last mouse event the application saw, in
// screen coordinates: synthetic events move no system cursor.
QPointF gLastMouseGlobal;
bool gHaveLastMouse = false;

class MouseWatcher : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        gLastMouseGlobal = static_cast<QMouseEvent*>(e)->globalPosition();
        gHaveLastMouse = true;
        break;
      default:
        break;
    }
    return QObject::eventFilter(o, e);
  }
};

void WatchMouse() {
  static MouseWatcher* watcher = nullptr;
  if (watcher || !QApplication::instance()) return;
  watcher = new MouseWatcher;
  watcher->setParent(QApplication::instance());
  QApplication::instance()->installEventFilter(watcher);
}

class WindowWidget : public QWidget {
 public:
  explicit WindowWidget(Window& owner) : owner_(owner) {}

  // isHidden, not isVisible: the bar counts before the window is first shown.
  int MenuHeight() const { return menuBar && !menuBar->isHidden() ? menuBar->sizeHint().height() : 0; }
  void LayoutChildren();

  QWidget* content = nullptr;
  QMenuBar* menuBar = nullptr;
  bool settingGeometry = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    // A window without a close box is closed by its own buttons only (or by
    // the job that shows it, as a progress sheet is).
    if (!owner_.CloseBox()) return;
    // The user closed it: the window's own Close does the work.
    QTimer::singleShot(0, this, [this] { owner_.Close(); });
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    LayoutChildren();
    if (!settingGeometry) WindowEvents::SizeChanged(owner_, width(), height() - MenuHeight());
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    // The user (or the window manager) moved it: keep Left and Top true.
    if (!settingGeometry && isVisible()) WindowEvents::MovedTo(owner_, geometry().x(), geometry().y());
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // An activation reported for a window already hidden is stale (see
    // WatchStaleActivation): the window behind takes it, this one hears nothing.
    if (e->type() == QEvent::ActivationChange && !(isActiveWindow() && !isVisible()))
      WindowEvents::Activated(owner_, isActiveWindow());
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
      auto* sc = static_cast<QWindowStateChangeEvent*>(e);
      if (!(sc->oldState() & Qt::WindowMaximized)) WindowEvents::Maximize(owner_);
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    std::string key = KeyName(*e);
    if (!key.empty() && WindowEvents::KeyDown(owner_, key)) return;
    bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    bool escape = e->key() == Qt::Key_Escape;
    if (enter || escape) {
      for (Control* c : owner_.Controls()) {
        auto* b = dynamic_cast<PushButton*>(c);
        if (b && b->Visible() && b->Enabled() && ((enter && b->Default) || (escape && b->Cancel))) {
          b->Push();
          return;
        }
      }
    }
    QWidget::keyPressEvent(e);
  }

 private:
  Window& owner_;
};

void WindowWidget::LayoutChildren() {
  int mh = MenuHeight();
  if (menuBar) menuBar->setGeometry(0, 0, width(), mh);
  if (content) content->setGeometry(0, mh, width(), std::max(0, height() - mh));
}

}  // namespace

struct Window::Impl {
  QPointer<WindowWidget> frame;
  std::string title;
  int left = 40, top = 60, width = 600, height = 400;
  bool visible = true;
  QEventLoop* modalLoop = nullptr;
  int menuListener = 0;
};

namespace {

// Puts the application's menu bar on the window, or takes it away.
void InstallMenuBar(WindowWidget* f, bool show) {
  if (!f) return;
  if (f->menuBar) {
    delete f->menuBar;
    f->menuBar = nullptr;
  }
  Application* app = Application::Instance();
  if (show && app && app->MenuBar()) {
    f->menuBar = internal::BuildMenuBar(*app->MenuBar(), f);
    f->menuBar->setVisible(!app->MenuBar()->Menus.empty());
  }
}

void ApplyNativeGeometry(Window& /*w*/, Window::Impl& impl, bool resizeable, int minW, int minH) {
  WindowWidget* f = impl.frame.data();
  if (!f) return;
  int mh = f->MenuHeight();
  f->settingGeometry = true;
  if (resizeable) {
    f->setMinimumSize(minW, minH + mh);
    f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    f->setFixedSize(impl.width, impl.height + mh);
  }
  f->setGeometry(impl.left, impl.top, impl.width, impl.height + mh);
  f->LayoutChildren();
  f->settingGeometry = false;
}

}  // namespace

void WindowEvents::MovedTo(Window& w, int x, int y) {
  if (w.impl_->left == x && w.impl_->top == y) return;
  w.impl_->left = x;
  w.impl_->top = y;
  if (w.opened_) w.Event_Moved();
}

Window::Window() : impl_(std::make_unique<Impl>()) {
  if (!QApplication::instance()) return;
  auto* f = new WindowWidget(*this);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->content = new ContentArea(*this, f);
  WatchMouse();
  internal::WatchStaleActivation();
  impl_->frame = f;
  impl_->menuListener = internal::AddMenuBarListener([this] {
    if (gMenuHost != this || !impl_->frame) return;
    InstallMenuBar(impl_->frame.data(), true);
    ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
  });
  SetFrame(frame_);
}

Window::~Window() {
  if (opened_) --gOpenWindows;
  internal::RemoveMenuBarListener(impl_->menuListener);
  if (gMenuHost == this) gMenuHost = nullptr;
  if (impl_->modalLoop) impl_->modalLoop->quit();
  if (WindowWidget* f = impl_->frame.data()) {
    // Sheets of this window are children of its frame: let them go first.
    for (QObject* child : f->children())
      if (auto* w = dynamic_cast<WindowWidget*>(child)) w->setParent(nullptr);
    impl_->frame = nullptr;
    if (QCoreApplication::instance()) delete f;
  }
}

Window::Impl& Window::impl() { return *impl_; }

namespace internal {
ActivationReturn::ActivationReturn() : before_(QApplication::activeWindow()) {}

void GiveActivationTo(QWidget* w, QWidget* closing) {
  if (!w || !w->isVisible()) return;
  // Asked of the window manager also when we believe w active already: the
  // focus it held went with the closed window.
  w->activateWindow();
  // The window manager may have kept the focus on w all along and tells
  // nothing new; then our own view must follow, or w stays inactive.
  QWidget* now = QApplication::activeWindow();
  if (!now || now == closing || !now->isVisible()) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(w);
    QT_WARNING_POP
  }
  // The window manager may take up the closed window's going after our
  // request and hand the focus to nobody: ask once more when it is done.
  QPointer<QWidget> later(w);
  QTimer::singleShot(150, w, [later] {
    QWidget* active = QApplication::activeWindow();
    if (!later || !later->isVisible() || (active && active != later.data() && active->isVisible())) return;
    later->activateWindow();
  });
}

ActivationReturn::~ActivationReturn() { GiveActivationTo(before_.data(), nullptr); }

void WatchStaleActivation() {
  static bool watching = false;
  if (watching || !qApp) return;
  watching = true;
  // A box, sheet or chooser shown and closed at once: the window system may
  // report its activation only after it is hidden again. Left so, our view
  // of the active window stays with a window no one sees, and the window
  // behind looks inactive though it has the focus. The window behind takes
  // it, as at any closing.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* now) {
    if (!now || now->isVisible()) return;
    QWidget* found = nullptr;
    QWindow* parent = now->transientParent();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (parent && top->isVisible() && top->windowHandle() == parent) found = top;
    if (!found && gMenuHost && gMenuHost->impl().frame && gMenuHost->impl().frame->isVisible())
      found = gMenuHost->impl().frame.data();
    QPointer<QWidget> behind(found);
    // Once the report is through (the hidden window may be deleted by then).
    QTimer::singleShot(0, qApp, [behind] {
      QWidget* active = QApplication::activeWindow();
      if (active && active->isVisible()) return;
      GiveActivationTo(behind.data(), nullptr);
    });
  });
}

QWidget* ContentWidget(Window& w) {
  auto* f = w.impl().frame.data();
  return f ? f->content : nullptr;
}
}  // namespace internal

std::string Window::Title() const { return impl_->title; }

void Window::SetTitle(const std::string& t) {
  impl_->title = t;
  if (impl_->frame) impl_->frame->setWindowTitle(internal::ToQ(t));
}

int Window::Left() const { return impl_->left; }
void Window::SetLeft(int v) {
  impl_->left = v;
  ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
}
int Window::Top() const { return impl_->top; }
void Window::SetTop(int v) {
  impl_->top = v;
  ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
}
int Window::Width() const { return impl_->width; }
void Window::SetWidth(int v) { SizeChanged(v, impl_->height, false); }
int Window::Height() const { return impl_->height; }
void Window::SetHeight(int v) { SizeChanged(impl_->width, v, false); }

void Window::SetMinWidth(int v) {
  minWidth_ = std::max(v, 0);
  if (impl_->width < minWidth_) SizeChanged(minWidth_, impl_->height, false);
  else ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
}

void Window::SetMinHeight(int v) {
  minHeight_ = std::max(v, 0);
  if (impl_->height < minHeight_) SizeChanged(impl_->width, minHeight_, false);
  else ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
}

void Window::SizeChanged(int newWidth, int newHeight, bool fromNative) {
  if (!fromNative) {
    newWidth = std::max(newWidth, minWidth_);
    newHeight = std::max(newHeight, minHeight_);
  }
  int oldW = impl_->width, oldH = impl_->height;
  impl_->width = newWidth;
  impl_->height = newHeight;
  if (!fromNative) ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
  if (newWidth == oldW && newHeight == oldH) return;
  ApplyLocks(oldW, oldH);
  if (opened_) Event_Resized();
}

void Window::SetFrame(WindowFrame f) {
  frame_ = f;
  WindowWidget* w = impl_->frame.data();
  if (!w) return;
  Qt::WindowFlags flags;
  switch (f) {
    case WindowFrame::Document: flags = Qt::Window; break;
    case WindowFrame::MovableModal: flags = Qt::Dialog; break;
    case WindowFrame::Modal: flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    // A dialog to the window manager: with Qt::Dialog, Qt::Sheet makes
    // Qt::Drawer, a tool window on X11 that is not given the focus when
    // shown; Qt::Sheet alone gets no title bar of Qt's own on Wayland.
    case WindowFrame::Sheet:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (closeBox_) flags |= Qt::WindowCloseButtonHint;
      break;
    case WindowFrame::Floating: flags = Qt::Tool; break;
    case WindowFrame::Plain: flags = Qt::Window | Qt::FramelessWindowHint; break;
  }
  if (f == WindowFrame::Document || f == WindowFrame::Floating) {
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    if (closeBox_) flags |= Qt::WindowCloseButtonHint;
    if (maximizeButton_) flags |= Qt::WindowMaximizeButtonHint;
  } else if (!closeBox_) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  }
  bool wasVisible = w->isVisible();
  w->setWindowFlags(flags);
  if (wasVisible) w->show();
}

void Window::SetCloseBox(bool c) {
  closeBox_ = c;
  SetFrame(frame_);
}

void Window::SetResizeable(bool r) {
  resizeable_ = r;
  ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
}

void Window::SetMaximizeButton(bool m) {
  maximizeButton_ = m;
  SetFrame(frame_);
}

bool Window::Visible() const { return impl_->visible; }

void Window::SetVisible(bool v) {
  impl_->visible = v;
  if (!v) {
    if (impl_->frame) impl_->frame->hide();
  } else if (opened_ && impl_->frame) {
    impl_->frame->show();
  }
}

namespace {

// Where the window goes when it is first shown.
void Place(Window& w, WindowPlacement p) {
  if (p == WindowPlacement::Default) return;
  QRect area;
  if (p == WindowPlacement::MainScreen) {
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  } else if (QWidget* a = QApplication::activeWindow()) {
    area = a->geometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  if (area.isEmpty()) return;
  w.SetLeft(area.left() + (area.width() - w.Width()) / 2);
  int top = p == WindowPlacement::ParentWindow ? area.top() : area.top() + (area.height() - w.Height()) / 3;
  w.SetTop(top);
}

bool ShownOnOpen(WindowFrame f) {
  // Dialog frames wait for ShowModal / ShowModalWithin so they never flash modeless.
  return f != WindowFrame::Sheet && f != WindowFrame::Modal && f != WindowFrame::MovableModal;
}

}  // namespace

void Window::Open() {
  if (opened_) {
    if (impl_->visible && impl_->frame && !impl_->frame->isVisible() && ShownOnOpen(frame_)) impl_->frame->show();
    return;
  }
  opened_ = true;
  ++gOpenWindows;
  closing_ = false;
  if (frame_ == WindowFrame::Document && !gMenuHost && impl_->frame) {
    gMenuHost = this;
    InstallMenuBar(impl_->frame.data(), true);
    ApplyNativeGeometry(*this, *impl_, resizeable_, minWidth_, minHeight_);
  } else if (impl_->frame) {
    // A sheet or dialog over the window with the bar takes its keys.
    internal::AddQuitShortcut(impl_->frame.data());
  }
  Place(*this, placement_);
  for (Control* c : std::vector<Control*>(controls_)) WindowEvents::OpenControl(*c);
  Event_Open();
  // The open event may have closed or hidden the window.
  if (opened_ && impl_->visible && impl_->frame && ShownOnOpen(frame_)) impl_->frame->show();
}

void Window::Show() {
  impl_->visible = true;
  Open();
  if (!opened_ || !impl_->frame) return;
  // A dialog frame shown this way still keeps the other windows from input;
  // the caller goes on at once.
  if (frame_ == WindowFrame::Modal || frame_ == WindowFrame::MovableModal)
    impl_->frame->setWindowModality(Qt::ApplicationModal);
  // A sheet shown on its own first hangs where it would as a sheet: from
  // the top of the document window, centred.
  WindowWidget* host = gMenuHost && gMenuHost != this ? gMenuHost->impl_->frame.data() : nullptr;
  if (frame_ == WindowFrame::Sheet && placement_ == WindowPlacement::Default && host && host->isVisible() &&
      !impl_->frame->isVisible()) {
    const QRect hg = host->geometry();
    SetLeft(hg.left() + (hg.width() - Width()) / 2);
    SetTop(hg.top() + host->MenuHeight());
  }
  impl_->frame->show();
  // Shown is brought to the front and made the active window, as on the
  // desktop the program was made for.
  impl_->frame->raise();
  impl_->frame->activateWindow();
}

void Window::ShowModal() {
  impl_->visible = true;
  Open();
  WindowWidget* f = impl_->frame.data();
  if (!opened_ || !f) return;
  if (f->isVisible()) f->hide();
  f->setWindowModality(Qt::ApplicationModal);
  f->show();
  f->raise();
  QEventLoop loop;
  impl_->modalLoop = &loop;
  const bool scripted = internal::ScriptedModal(*this);
  if (scripted) {
    // Tests: the script acts on the window inside the loop, then it is dismissed.
    QTimer::singleShot(0, &loop, [this] {
      internal::RunScriptedModal(*this);
      if (impl_->modalLoop && opened_) Close();
    });
  }
  {
    // A quit ends the wait; while the program ends none begins.
    internal::QuitEndsLoop ends([&loop] { loop.quit(); });
    if (opened_ && (scripted || !Runtime::Ending())) loop.exec();
  }
  impl_->modalLoop = nullptr;
  if (f && impl_->frame) f->setWindowModality(Qt::NonModal);
}

void Window::ShowModalWithin(Window& parent) {
  impl_->visible = true;
  Open();
  WindowWidget* f = impl_->frame.data();
  WindowWidget* pf = parent.impl().frame.data();
  if (!opened_ || !f) return;
  if (f->isVisible()) f->hide();
  if (pf && f->parentWidget() != pf) {
    f->setParent(pf, f->windowFlags() | Qt::Dialog);
  }
  f->setWindowModality(Qt::WindowModal);
  if (pf) {
    // Hangs from the top edge of the parent's content, centred.
    QRect pg = pf->geometry();
    SetLeft(pg.left() + (pg.width() - Width()) / 2);
    SetTop(pg.top() + pf->MenuHeight());
  }
  f->show();
  f->raise();
}

void Window::Hide() { SetVisible(false); }

void Window::Close() {
  if (closing_) return;
  closing_ = true;
  if (opened_) Event_Close();
  if (impl_->modalLoop) impl_->modalLoop->quit();
  if (WindowWidget* f = impl_->frame.data()) {
    // The window behind takes the activation back, as it does when a sheet
    // or dialog closes on the desktop the program was made for; left to the
    // window manager, no window may get it, and the one behind stays inactive.
    QWidget* behind = nullptr;
    if (f->isActiveWindow() || !QApplication::activeWindow()) {
      if (f->parentWidget()) behind = f->parentWidget()->window();
      else if (gMenuHost && gMenuHost != this && gMenuHost->impl_->frame) behind = gMenuHost->impl_->frame.data();
    }
    f->hide();
    internal::GiveActivationTo(behind, f);
    if (f->parentWidget()) f->setParent(nullptr, f->windowFlags());
    if (gMenuHost == this) {
      gMenuHost = nullptr;
      InstallMenuBar(f, false);
    }
  }
  if (opened_) --gOpenWindows;
  opened_ = false;
  if (auto forget = std::move(onForget_)) {
    onForget_ = nullptr;
    forget();  // the implicit instance is gone from here on
  }
  closing_ = false;
}

bool Window::IsOpen() const { return opened_ && !closing_; }

namespace {
QPoint PointerInContent(Window::Impl& impl) {
  WindowWidget* f = impl.frame.data();
  if (!f || !f->content) return {};
  QPointF global = gHaveLastMouse ? gLastMouseGlobal : QPointF(QCursor::pos());
  return f->content->mapFromGlobal(global).toPoint();
}
}  // namespace

int Window::MouseX() const { return PointerInContent(*impl_).x(); }
int Window::MouseY() const { return PointerInContent(*impl_).y(); }

namespace testing {

void UserCloses(Window& w) {
  if (WindowWidget* f = w.impl().frame.data()) {
    QCloseEvent e;
    QApplication::sendEvent(f, &e);
  }
}

namespace {

bool gLeftHeld = false;

// The native window and the point (x, y) of the content in its coordinates.
QWindow* NativeAt(Window& w, int x, int y, QPointF& local, QPointF& global) {
  WindowWidget* f = w.impl().frame.data();
  if (!f || !f->isVisible() || !f->windowHandle()) return nullptr;
  QPoint p(x, y + f->MenuHeight());
  local = p;
  global = f->mapToGlobal(p);
  return f->windowHandle();
}

void SendMouse(Window& w, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
  QPointF local, global;
  QWindow* win = NativeAt(w, x, y, local, global);
  if (!win) return;
  QMouseEvent e(type, local, local, global, button, held, Qt::NoModifier);
  QApplication::sendEvent(win, &e);
}

}  // namespace

void MouseDown(Window& w, int x, int y) {
  gLeftHeld = true;
  SendMouse(w, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}

void MouseMove(Window& w, int x, int y) {
  SendMouse(w, QEvent::MouseMove, x, y, Qt::NoButton, gLeftHeld ? Qt::LeftButton : Qt::NoButton);
}

void MouseUp(Window& w, int x, int y) {
  gLeftHeld = false;
  SendMouse(w, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

void MouseWheel(Window& w, int x, int y, int deltaX, int deltaY) {
  QPointF local, global;
  if (!NativeAt(w, x, y, local, global)) return;
  WindowWidget* f = w.impl().frame.data();
  // The window system hands a wheel left alone to the widget's parents (Qt
  // does that only for its own events, so it is done here).
  for (QWidget* target = f->childAt(local.toPoint()); target; target = target->parentWidget()) {
    QPointF pos = target->mapFrom(f, local);
    // Qt counts eighths of a degree, 120 a line, positive away from the user.
    QWheelEvent e(pos, global, QPoint(), QPoint(-deltaX * 120, -deltaY * 120),
                  gLeftHeld ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    if (e.isAccepted() || target == f) break;
  }
}

void KeyDown(Window& w, const std::string& key) {
  WindowWidget* f = w.impl().frame.data();
  if (!f || !f->windowHandle() || key.empty()) return;
  int qtKey = 0;
  QString text = internal::ToQ(key);
  for (const NamedKey& k : kNamedKeys)
    if (key.size() == 1 && key[0] == k.code) {
      qtKey = k.qtKey;
      break;
    }
  // Letters and digits: Qt names them by their upper-case character.
  if (!qtKey && !text.isEmpty()) qtKey = text.at(0).toUpper().unicode();
  // The arrows and Delete carry no text, as the keyboard sends them.
  if (qtKey == Qt::Key_Left || qtKey == Qt::Key_Right || qtKey == Qt::Key_Up || qtKey == Qt::Key_Down ||
      qtKey == Qt::Key_Delete)
    text.clear();
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(f->windowHandle(), &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(f->windowHandle(), &release);
}

void Activate(Window& w) {
  WindowWidget* f = w.impl().frame.data();
  if (!f || !f->isVisible()) return;
  f->activateWindow();
  QCoreApplication::processEvents();
  if (!f->isActiveWindow()) QApplication::setActiveWindow(f);
}

bool DismissActiveModal() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!dialog) return false;
  dialog->reject();
  return true;
}

std::shared_ptr<Picture> ScreenShot(Window& w) {
  WindowWidget* f = w.impl().frame.data();
  if (!f || !f->isVisible() || !f->content) return nullptr;
  QScreen* screen = f->screen();
  if (!screen) return nullptr;
  QWidget* c = f->content;
  QPixmap shot = screen->grabWindow(f->winId(), c->x(), c->y(), c->width(), c->height());
  if (shot.isNull()) return nullptr;
  return internal::PictureFromImage(shot.toImage());
}

std::shared_ptr<Picture> RepaintedShot(Window& w) {
  WindowWidget* f = w.impl().frame.data();
  if (!f || !f->isVisible() || !f->content) return nullptr;
  // Pending geometry and visibility first, as a repaint of the screen would.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QPixmap shot = f->content->grab();
  if (shot.isNull()) return nullptr;
  return internal::PictureFromImage(shot.toImage());
}

bool HasCloseBox(Window& w) {
  WindowWidget* f = w.impl().frame.data();
  // Without customised hints the window manager adds its usual close box.
  return f && (!(f->windowFlags() & Qt::CustomizeWindowHint) || (f->windowFlags() & Qt::WindowCloseButtonHint));
}

}  // namespace testing

void Window::Refresh() {
  if (!impl_->frame) return;
  impl_->frame->update();  // the frame and the native controls, soon
  for (Control* c : controls_)
    if (auto* canvas = dynamic_cast<Canvas*>(c)) canvas->Refresh(true);
}

void Window::SetTabOrder(const std::vector<Control*>& order) {
  QWidget* prev = nullptr;
  for (Control* c : order) {
    if (!c || &c->Parent() != this) continue;
    c->SetTakesFocus(true);
    QWidget* w = c->impl() ? c->impl()->widget.data() : nullptr;
    if (!w) continue;
    if (prev) QWidget::setTabOrder(prev, w);
    prev = w;
  }
}

void Window::Maximize() {
  if (!impl_->frame) return;
  impl_->frame->setWindowState(impl_->frame->windowState() | Qt::WindowMaximized);
}

int Window::WindowCount() { return gOpenWindows; }

int Window::ScreenCount() {
  if (!QApplication::instance()) return 0;
  return static_cast<int>(QGuiApplication::screens().size());
}

int Window::ScreenAvailableWidth(int i) {
  if (!QApplication::instance()) return 0;
  auto screens = QGuiApplication::screens();
  if (i < 0 || i >= screens.size()) return 0;
  return screens[i]->availableGeometry().width();
}

int Window::ScreenAvailableHeight(int i) {
  if (!QApplication::instance()) return 0;
  auto screens = QGuiApplication::screens();
  if (i < 0 || i >= screens.size()) return 0;
  return screens[i]->availableGeometry().height();
}

void Window::AddControl(Control* c) { controls_.push_back(c); }

void Window::RemoveControl(Control* c) { controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end()); }

void Window::ApplyLocks(int oldWidth, int oldHeight) {
  int dw = impl_->width - oldWidth, dh = impl_->height - oldHeight;
  if (dw == 0 && dh == 0) return;
  for (Control* c : controls_) c->ApplyLock(dw, dh);
}

namespace {
// Owns a closed window until the event loop deletes it.
class DeferredWindow : public QObject {
 public:
  explicit DeferredWindow(std::unique_ptr<Window> w) : w_(std::move(w)) {}

 private:
  std::unique_ptr<Window> w_;
};
}  // namespace

namespace {
std::vector<void (*)()>& ImplicitForgetters() {
  static auto* list = new std::vector<void (*)()>;  // never destroyed: used during exit
  return *list;
}
}  // namespace

void RegisterImplicitInstance(void (*forget)()) { ImplicitForgetters().push_back(forget); }

void UnregisterImplicitInstance(void (*forget)()) {
  auto& list = ImplicitForgetters();
  list.erase(std::remove(list.begin(), list.end(), forget), list.end());
}

void ForgetAllImplicitInstances() {
  // Newest first; each Forget takes itself off the list.
  while (!ImplicitForgetters().empty()) ImplicitForgetters().back()();
}

void DeferDelete(std::unique_ptr<Window> w) {
  if (!w) return;
  if (!QCoreApplication::instance()) return;  // nothing native to tear down; leaked at exit
  (new DeferredWindow(std::move(w)))->deleteLater();
}

}  // namespace fw

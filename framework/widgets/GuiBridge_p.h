#pragma once
// Inside the layer only: the Qt side shared by windows, controls, menus and drawing.
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <memory>

#include "framework/core/Application.h"
#include "framework/widgets/Control.h"
#include "framework/core/Platform_p.h"
#include "framework/paint/PaintBridge_p.h"
#include "framework/widgets/MenuBar.h"
#include "framework/widgets/Window.h"

class QMenuBar;
class QWidget;

namespace fw {

// A control's native widget, a child of its window's content widget.
struct Control::Impl {
  explicit Impl(QWidget* w) : widget(w) {}
  ~Impl() {
    // After the application object is gone widgets are left to the process exit.
    if (QCoreApplication::instance()) delete widget.data();
  }
  QPointer<QWidget> widget;
};

namespace internal {

// Sets a text widget's font family, keeping size and weight; "" or "System"
// is the family of the window it sits in.
inline void SetFontFamily(QWidget& w, const QString& family) {
  QFont f = w.font();
  if (family.isEmpty() || family == QLatin1String("System")) {
    const QFont d = w.parentWidget() ? w.parentWidget()->font() : QFont();
    f.setFamilies(d.families());
  } else {
    f.setFamilies({family});
  }
  w.setFont(f);
}

// The widget that holds a window's controls; nullptr when there is no GUI.
QWidget* ContentWidget(Window& w);

// A new native widget of type T for a control of window w (nullptr without a GUI).
template <class T, class... Args>
T* MakeControlWidget(Window& w, Args&&... args) {
  QWidget* parent = ContentWidget(w);
  if (!parent) return nullptr;
  return new T(std::forward<Args>(args)..., parent);
}

// Brackets every native paint of a control. Geometry and visibility set
// while a paint runs are applied when the outermost paint ends, and a
// Refresh asked for inside a paint becomes a later update.
void BeginPaint();
void EndPaint();
bool InPaint();

// The middle of a scroll bar's or slider's thumb, in window coordinates;
// false without a native widget.
bool ThumbCenter(Control& c, QStyle::ComplexControl kind, QStyle::SubControl thumb, int& x, int& y);

// Left and Right pressed in w go to its window's KeyDown instead.
void PassArrowKeysToWindow(QWidget* w);

// A native menu bar built from the application's menus.
QMenuBar* BuildMenuBar(const MenuBar& bar, QWidget* parent);

// The application's Quit shortcut on a window without the menu bar (a sheet,
// a dialog, a message box), which would otherwise keep it from the bar.
void AddQuitShortcut(QWidget* window);

// Windows that show the application's menu bar register here to hear when it changes.
using MenuBarListener = std::function<void()>;
int AddMenuBarListener(MenuBarListener l);
void RemoveMenuBarListener(int id);
void NotifyMenuBarChanged();

// For a dialog of ours (a box, a chooser): the window active before it gets
// the activation back when it closes. Left to the window manager, none may
// get it, and the window the user came from stays inactive (its buttons faded).
// Makes w the active window when it is shown (closing: the window going away).
void GiveActivationTo(QWidget* w, QWidget* closing);
// Once per run: an activation the window system reports for a window already
// hidden goes on to the window behind it.
void WatchStaleActivation();

class ActivationReturn {
 public:
  ActivationReturn();
  ~ActivationReturn();
  ActivationReturn(const ActivationReturn&) = delete;
  ActivationReturn& operator=(const ActivationReturn&) = delete;

 private:
  QPointer<QWidget> before_;
};

}  // namespace internal
}  // namespace fw

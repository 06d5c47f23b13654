/*
 * Hands the base runtime a table of functions through which it reaches the widgets layer, and lets
 * tests read back which pointer shape is in force.
 */
#include "framework/widgets/GuiRuntime.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include "framework/core/Platform_p.h"
#include "framework/widgets/GuiBridge_p.h"
#include "framework/widgets/TestHooks.h"
#include "framework/widgets/Window.h"

namespace fw {

namespace {

QCoreApplication* MakeApplication(int& argc, char** argv) {
  auto* app = new QApplication(argc, argv);
  // Hiding or closing the last window must not end the event loop by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  return app;
}

// The entries are matched by position, so their order must follow the members of
// internal::Platform.
const internal::Platform kWidgets = {
    MakeApplication,
    internal::ShowOverrideCursor,
    [] { internal::NotifyMenuBarChanged(); },
    [] { ForgetAllImplicitInstances(); },
};

}  // namespace

GuiRuntime::GuiRuntime(int& argc, char** argv) : Runtime(argc, argv, &kWidgets) {}

namespace testing {

std::optional<MouseCursorKind> ShownMouseCursor() {
  const QCursor* c = internal::GuiStarted() ? QGuiApplication::overrideCursor() : nullptr;
  if (!c) return std::nullopt;
  // The first kind with the same shape wins; a shape none of them has gives nullopt, as no
  // override cursor does.
  for (auto k : {MouseCursorKind::Arrow, MouseCursorKind::Watch, MouseCursorKind::IBeam, MouseCursorKind::Finger,
                 MouseCursorKind::HandOpen, MouseCursorKind::HandClosed, MouseCursorKind::SplitterEastWest})
    if (internal::CursorShapeOf(k) == c->shape()) return k;
  return std::nullopt;
}

}  // namespace testing

}  // namespace fw

#pragma once
// Inside the layer only: what the runtime and the application object leave
// to the tiers above the core, and the core's own loop and thread helpers.
// The runtimes above the core (fw::PaintRuntime, fw::GuiRuntime) install a
// platform; without one the runtime is Qt Core's alone: no screen, no fonts,
// no pointer shapes, no menu bar. A platform leaves out what it has not.
#include <functional>

class QCoreApplication;

namespace fw {

enum class MouseCursorKind;

namespace internal {

struct Platform {
  // Makes the Qt application object for the process.
  QCoreApplication* (*makeApplication)(int& argc, char** argv) = nullptr;
  // Shows kind over every window; Arrow gives the pointer back.
  void (*showCursor)(MouseCursorKind kind) = nullptr;
  // The application's menu bar changed, or the application object went.
  void (*menuBarChanged)() = nullptr;
  // The runtime ends: what the windows keep for the program goes.
  void (*runtimeEnding)() = nullptr;
};

// The platform installed; nullptr when there is none.
const Platform* CurrentPlatform();

// Ends every cooperative thread still waiting (at shutdown).
void StopAllThreads();

// Held while one of the layer's modal loops runs: a quit asked for meanwhile
// calls end, so that the loop returns whatever loop the program is in.
class QuitEndsLoop {
 public:
  explicit QuitEndsLoop(std::function<void()> end);
  ~QuitEndsLoop();
  QuitEndsLoop(const QuitEndsLoop&) = delete;
  QuitEndsLoop& operator=(const QuitEndsLoop&) = delete;

 private:
  int id_;
};

}  // namespace internal
}  // namespace fw

#pragma once
// The application object and the runtime around the event loop.
#include <functional>
#include <string>

#include "framework/core/Object.h"

namespace fw {

class FolderItem;
class MenuBar;
namespace internal {
struct Platform;
}

// The application-wide pointer shapes; Arrow is the standard pointer.
enum class MouseCursorKind { Arrow, Watch, IBeam, Finger, HandOpen, HandClosed, SplitterEastWest };

class Application {
 public:
  Application();
  virtual ~Application();

  // The registered application object, or nullptr before it exists.
  static Application* Instance();

  std::string ShortVersion() const;  // from the build
  std::string LongVersion() const;
  // The program's name as the desktop shows it: also the title of its
  // message boxes and dialogs, which have none of their own.
  std::string Name() const;
  void SetName(const std::string& name);
  Ref<FolderItem> ExecutableFile() const;

  // Shows kind over every window until changed; Arrow gives the pointer back
  // to the windows and controls (their own cursors show again).
  void SetMouseCursor(MouseCursorKind kind);
  MouseCursorKind MouseCursor() const { return cursor_; }

  // Lets the event loop handle what is pending (for at most ms when ms > 0).
  void DoEvents(int ms = -1);
  // Ends the event loop with the exit code.
  void Quit(int code = 0);
  bool QuitRequested() const { return quitRequested_; }

  void SetMenuBar(Ref<fw::MenuBar> bar);
  Ref<fw::MenuBar> MenuBar() const { return menuBar_; }

  virtual void Event_Open() {}

 private:
  MouseCursorKind cursor_ = MouseCursorKind::Arrow;
  bool quitRequested_ = false;
  Ref<fw::MenuBar> menuBar_;
};

// Runs fn on the event loop's thread at its next turn. Safe to call from any
// thread (a library's own among them); dropped when no event loop exists.
void PostToEventLoop(std::function<void()> fn);

// Starts the platform (RuntimeInit), runs the event loop (RuntimeRun) and
// ends it (RuntimeExit). One per process; tests make one in their main.
// This one is Qt Core's event loop alone, for programs without windows or
// text to draw; a program that draws text makes a fw::PaintRuntime
// (framework/paint/PaintRuntime.h), one with windows a fw::GuiRuntime
// (framework/widgets/GuiRuntime.h).
// A runtime made while another lives uses the platform that one started.
// While it lives, SIGTERM and SIGINT quit the event loop as Quit(0) does
// (each runtime made arms them again; a signal ignored at start stays ignored).
class Runtime {
 public:
  Runtime(int& argc, char** argv);
  ~Runtime();
  // Runs the event loop until Quit; returns the exit code.
  int Run();
  static bool Started();
  // A quit was asked for and the program is ending. The quit ends whatever
  // loop runs, the main one or a modal one before it (a message box, a modal
  // window, a file chooser, a sleep outside a thread); from then on no box,
  // modal window or chooser waits for the user, and the program's own long
  // waits end on this. A new runtime, a new run of the loop or the end of
  // the application object that quit clears it.
  static bool Ending();

 protected:
  // Starts the platform's application object (a paint or windowed runtime's).
  Runtime(int& argc, char** argv, const internal::Platform* platform);

 private:
  bool ownsPlatform_ = false;  // only the first runtime starts and ends the platform
};

}  // namespace fw

#include "framework/core/Application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "framework/core/FolderItem.h"
#include "framework/core/Platform_p.h"
#include "framework/core/QtBridge_p.h"

#ifndef KESTROVA_SHORT_VERSION
#define KESTROVA_SHORT_VERSION "0.0"
#endif
#ifndef KESTROVA_LONG_VERSION
#define KESTROVA_LONG_VERSION "0.0"
#endif

namespace fw {

namespace {
Application* gInstance = nullptr;
QCoreApplication* gQApp = nullptr;
const internal::Platform* gPlatform = nullptr;
bool gQuitPending = false;  // Quit before the loop ran
int gExitCode = 0;
bool gInRun = false;  // the main loop is running
bool gEnding = false;  // a quit was asked for; cleared when a new session starts

// The layer's modal loops running now, each with how it is ended.
std::map<int, std::function<void()>>& RunningLoops() {
  static auto* loops = new std::map<int, std::function<void()>>;
  return *loops;
}

// Ends the event loop with code, or, outside it, has the next Run end at once.
void QuitLoop(int code) {
  gExitCode = code;
  gQuitPending = true;
  gEnding = true;
  if (!gQApp) return;
  if (gInRun) {
    QCoreApplication::exit(code);
    return;
  }
  // Before the main loop (a box at start): its loops are ended one by one.
  // Telling Qt would end every later nested loop at once, in this runtime and
  // in any made after it.
  auto running = RunningLoops();
  for (auto& [id, end] : running)
    if (RunningLoops().count(id) && end) end();
}

// SIGTERM (logout, kill) and SIGINT (Ctrl-C) quit as the program's own Quit
// does, so the close steps run and save. The handler only writes the signal
// number into a pipe; the event loop reads it. The handlers are one-shot: a
// second signal while the program is still ending ends it at once.
const int kQuitSignals[] = {SIGTERM, SIGINT};
int gSignalPipe[2] = {-1, -1};
QSocketNotifier* gSignalNotifier = nullptr;
struct sigaction gSignalBefore[2];
bool gSignalTaken[2] = {false, false};

extern "C" void OnQuitSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  ssize_t n = ::write(gSignalPipe[1], &b, 1);
  (void)n;  // a full pipe already holds a quit
  errno = saved;
}

void OnSignalPipeReadable() {
  unsigned char buf[64];
  while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
  }
  if (Application* app = Application::Instance())
    app->Quit(0);
  else
    QuitLoop(0);
}

// (Re)arms the handlers; the pipe and its notifier are made once.
void ArmQuitSignals() {
  if (!gQApp) return;
  if (!gSignalNotifier) {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(gSignalNotifier, &QSocketNotifier::activated, [] { OnSignalPipeReadable(); });
  }
  for (int i = 0; i < 2; ++i) {
    struct sigaction now {};
    now.sa_handler = OnQuitSignal;
    sigemptyset(&now.sa_mask);
    now.sa_flags = SA_RESTART | SA_RESETHAND;
    struct sigaction before {};
    if (::sigaction(kQuitSignals[i], nullptr, &before) != 0) continue;
    if (!gSignalTaken[i]) {
      // Started with the signal ignored (nohup, a background job): keep it so.
      if (before.sa_handler == SIG_IGN) continue;
      gSignalBefore[i] = before;
      gSignalTaken[i] = true;
    }
    ::sigaction(kQuitSignals[i], &now, nullptr);
  }
}

void DisarmQuitSignals() {
  // The dispositions go back before the pipe closes, so no handler writes
  // into a descriptor number that is reused.
  for (int i = 0; i < 2; ++i) {
    if (gSignalTaken[i]) ::sigaction(kQuitSignals[i], &gSignalBefore[i], nullptr);
    gSignalTaken[i] = false;
  }
  delete gSignalNotifier;
  gSignalNotifier = nullptr;
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

Application::Application() {
  // Only one application object: a second one does not replace the first.
  if (!gInstance) gInstance = this;
}

Application::~Application() {
  if (gPlatform && gPlatform->showCursor && gQApp) gPlatform->showCursor(MouseCursorKind::Arrow);
  if (gInstance == this) {
    gInstance = nullptr;
    gEnding = false;  // the quit was this application's
    if (gPlatform && gPlatform->menuBarChanged) gPlatform->menuBarChanged();
  }
}

Application* Application::Instance() { return gInstance; }

std::string Application::ShortVersion() const { return KESTROVA_SHORT_VERSION; }
std::string Application::LongVersion() const { return KESTROVA_LONG_VERSION; }

Ref<FolderItem> Application::ExecutableFile() const {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return nullptr;
  return std::make_shared<FolderItem>(std::string(buf, static_cast<size_t>(n)));
}

void Application::SetMouseCursor(MouseCursorKind kind) {
  cursor_ = kind;
  if (gPlatform && gPlatform->showCursor && gQApp) gPlatform->showCursor(kind);
}

std::string Application::Name() const { return internal::FromQ(QCoreApplication::applicationName()); }

void Application::SetName(const std::string& name) {
  if (QCoreApplication::instance()) QCoreApplication::setApplicationName(internal::ToQ(name));
}

void Application::DoEvents(int ms) {
  if (!gQApp) return;
  if (ms <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

void Application::Quit(int code) {
  quitRequested_ = true;
  QuitLoop(code);
}

void Application::SetMenuBar(Ref<fw::MenuBar> bar) {
  menuBar_ = std::move(bar);
  if (gInstance == this && gPlatform && gPlatform->menuBarChanged) gPlatform->menuBarChanged();
}

// --- Runtime ----------------------------------------------------------------

Runtime::Runtime(int& argc, char** argv) : Runtime(argc, argv, nullptr) {}

Runtime::Runtime(int& argc, char** argv, const internal::Platform* platform) {
  if (!gQApp) {
    // A runtime made while another lives keeps the platform that one started.
    gPlatform = platform;
    if (gPlatform) {
      // With no display at all (a build machine, test discovery) run headless
      // instead of aborting in the platform plugin.
      if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
      gQApp = gPlatform->makeApplication(argc, argv);
    } else {
      gQApp = new QCoreApplication(argc, argv);
    }
    ownsPlatform_ = true;
  }
  gQuitPending = false;
  gEnding = false;
  gExitCode = 0;
  ArmQuitSignals();
}

Runtime::~Runtime() {
  if (!ownsPlatform_) return;
  // Nothing waits for anyone any more, while the threads are unwound too.
  gEnding = true;
  DisarmQuitSignals();
  internal::StopAllThreads();
  if (gPlatform && gPlatform->runtimeEnding) gPlatform->runtimeEnding();
  // Windows closed but not yet deleted go while the platform is still up.
  if (gQApp) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete gQApp;
  gQApp = nullptr;
}

int Runtime::Run() {
  if (!gQApp) return gExitCode;
  // A quit asked for before the loop started ends it at once.
  if (gQuitPending) {
    gQuitPending = false;
    return gExitCode;
  }
  gEnding = false;
  gInRun = true;
  int code = QCoreApplication::exec();
  gInRun = false;
  gQuitPending = false;
  return code;
}

bool Runtime::Started() { return gQApp != nullptr; }

bool Runtime::Ending() { return gEnding; }

namespace internal {

const Platform* CurrentPlatform() { return gPlatform; }

QuitEndsLoop::QuitEndsLoop(std::function<void()> end) {
  static int next = 0;
  id_ = ++next;
  RunningLoops()[id_] = std::move(end);
}

QuitEndsLoop::~QuitEndsLoop() { RunningLoops().erase(id_); }

}  // namespace internal

void PostToEventLoop(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace fw

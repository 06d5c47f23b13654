#include "framework/widgets/Launcher.h"
#include "framework/widgets/TestHooks.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <utility>
#include <vector>

#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/PaintBridge_p.h"

extern char** environ;

namespace fw {

namespace {

int gVerdictMs = 8000;

// An opener we started, until it has ended and been reaped.
struct Opener {
  pid_t pid;
  QElapsedTimer started;
  std::function<void()> refused;  // emptied once its verdict time is over
};

std::vector<Opener>& Openers() {
  static auto* list = new std::vector<Opener>;  // never destroyed: polled up to exit
  return *list;
}

void PollOpeners();

void KeepPolling() {
  static QTimer* timer = nullptr;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [] { PollOpeners(); });
  }
  bool awaited = false;  // an opener's verdict still to come
  for (const Opener& o : Openers()) awaited = awaited || o.refused;
  // Once every verdict is in, the openers still running are only reaped when they end.
  timer->setInterval(awaited ? 100 : 1000);
  if (Openers().empty()) timer->stop();
  else if (!timer->isActive()) timer->start();
}

void PollOpeners() {
  std::vector<std::function<void()>> refusals;
  auto& list = Openers();
  for (auto it = list.begin(); it != list.end();) {
    int status = 0;
    const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
    const bool inTime = it->started.elapsed() <= gVerdictMs;
    if (done == 0) {
      // Still running: past its verdict time it has handed the thing on.
      if (!inTime) it->refused = nullptr;
      ++it;
      continue;
    }
    const bool failed = done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed && inTime && it->refused) refusals.push_back(std::move(it->refused));
    it = list.erase(it);
  }
  KeepPolling();
  // Told after the list is settled: a box shown here runs the event loop.
  for (auto& refused : refusals) refused();
}

// Starts the desktop's opener on what; false when there is none or it cannot
// be started. Its own session: a Ctrl-C in our terminal, or our end, leaves
// the application it opens alone. It starts with no signal blocked or ignored.
bool StartOpener(const QString& what, std::function<void()> refused) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return false;
  const std::string program = internal::FromQ(opener), argument = internal::FromQ(what);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  Opener o{pid, {}, std::move(refused)};
  o.started.start();
  Openers().push_back(std::move(o));
  KeepPolling();
  return true;
}

bool HandOff(const QUrl& url, std::function<void()> refused) {
  if (StartOpener(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded), std::move(refused)))
    return true;
  // No opener of our own to watch: the platform's way, which answers only at once.
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool ShowURL(const std::string& address, std::function<void()> refused) {
  bool opened = false;
  if (internal::ScriptedHandOff({"showurl", address, {}, {}}, opened, refused)) return opened;
  QUrl url(internal::ToQ(address), QUrl::StrictMode);
  // With its scheme it is never taken for one of the opener's options ("-...").
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return HandOff(url, std::move(refused));
}

bool Launch(const FolderItem& file, bool /*activate*/, std::function<void()> refused) {
  // The desktop brings the opened application forward by itself.
  if (!file.Exists()) return false;
  bool opened = false;
  if (internal::ScriptedHandOff({"launch", file.NativePath(), {}, {}}, opened, refused)) return opened;
  return HandOff(QUrl::fromLocalFile(internal::ToQ(file.NativePath())), std::move(refused));
}

namespace testing {
void SetOpenerVerdictTime(int ms) { gVerdictMs = ms; }
}  // namespace testing

}  // namespace fw

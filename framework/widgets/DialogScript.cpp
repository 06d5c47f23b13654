/*
 * Records dialogs and answers them from queues, so code that opens them can run unattended. The
 * static methods fill one process-wide state, and the internal functions read it. While the script
 * is not installed, the Scripted functions return false and record nothing; otherwise they append
 * to the shown list and, where an answer is needed, take the front of the matching queue. Queued
 * entries wait until they are used or cleared.
 */
#include "framework/widgets/DialogScript.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>

#include "framework/widgets/Window.h"

namespace fw {
namespace testing {

namespace {
struct ScriptState {
  bool installed = false;
  std::deque<int> answers;
  std::deque<Ref<FolderItem>> folders;
  std::vector<ShownDialog> shown;
  std::deque<std::function<void(Window&)>> windowActions;
  int refusals = 0;       // hand-offs to the desktop still to be refused
  int laterRefusals = 0;  // and to be refused after they were taken
};

ScriptState& State() {
  static ScriptState s;
  return s;
}
}  // namespace

void DialogScript::Install() { State().installed = true; }

// Clearing here keeps leftover answers out of the next Install, which resets nothing itself.
void DialogScript::Uninstall() {
  Clear();
  State().installed = false;
}

bool DialogScript::Installed() { return State().installed; }

void DialogScript::PushAnswer(int button) { State().answers.push_back(button); }

void DialogScript::PushFolder(Ref<FolderItem> item) { State().folders.push_back(std::move(item)); }

// Replaces the count still open rather than adding to it.
void DialogScript::RefuseNextHandOffs(int count) { State().refusals = count; }

void DialogScript::RefuseNextHandOffsLater(int count) { State().laterRefusals = count; }

void DialogScript::PushWindowAction(std::function<void(Window&)> action) {
  State().windowActions.push_back(std::move(action));
}

// A reference to the live list: the next recorded dialog may move its elements, and Clear empties
// it.
const std::vector<ShownDialog>& DialogScript::Shown() { return State().shown; }

std::vector<std::string> DialogScript::Messages() {
  std::vector<std::string> out;
  for (const auto& d : State().shown) out.push_back(d.message);
  return out;
}

void DialogScript::Clear() {
  ScriptState& s = State();
  s.answers.clear();
  s.folders.clear();
  s.shown.clear();
  s.windowActions.clear();
  s.refusals = 0;
  s.laterRefusals = 0;
}

}  // namespace testing

namespace internal {

// Immediate refusals are used up before later ones. With one of each set, the first call gives
// opened false, the second gives opened true and runs refused about 50 ms afterwards, and the
// third just opens.
bool ScriptedHandOff(const testing::ShownDialog& dialog, bool& opened, const std::function<void()>& refused) {
  auto& s = testing::State();
  if (!s.installed) return false;
  s.shown.push_back(dialog);
  opened = s.refusals <= 0;
  if (s.refusals > 0) {
    --s.refusals;
  } else if (s.laterRefusals > 0) {
    --s.laterRefusals;
    if (refused && QCoreApplication::instance()) QTimer::singleShot(50, QCoreApplication::instance(), refused);
  }
  return true;
}

bool ScriptedNotice(const testing::ShownDialog& dialog) {
  auto& s = testing::State();
  if (!s.installed) return false;
  s.shown.push_back(dialog);
  return true;
}

bool ScriptedButton(const testing::ShownDialog& dialog, int defaultButton, int& answer) {
  auto& s = testing::State();
  if (!s.installed) return false;
  s.shown.push_back(dialog);
  if (s.answers.empty()) {
    answer = defaultButton;
  } else {
    answer = s.answers.front();
    s.answers.pop_front();
  }
  return true;
}

bool ScriptedFolder(const testing::ShownDialog& dialog, Ref<FolderItem>& answer) {
  auto& s = testing::State();
  if (!s.installed) return false;
  s.shown.push_back(dialog);
  answer = nullptr;
  if (!s.folders.empty()) {
    answer = s.folders.front();
    s.folders.pop_front();
  }
  return true;
}

bool ScriptedModal(Window& w) {
  auto& s = testing::State();
  if (!s.installed) return false;
  s.shown.push_back({"window", w.Title(), {}, ""});
  return true;
}

void RunScriptedModal(Window& w) {
  auto& s = testing::State();
  if (s.windowActions.empty()) return;
  // Taken off the queue before it runs, so an action that opens another modal window gets the next
  // entry, not itself.
  auto action = std::move(s.windowActions.front());
  s.windowActions.pop_front();
  if (action) action(w);
}

}  // namespace internal
}  // namespace fw

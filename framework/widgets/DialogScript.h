#pragma once
// Test seam for dialogs: while installed, message boxes, questions and file
// choosers are recorded and answered from a queue instead of shown.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Object.h"

namespace fw {

class FolderItem;
class Window;

namespace testing {

struct ShownDialog {
  std::string kind;     // "msgbox", "dialog", "selectfolder", "savefile"
  std::string message;  // the text or prompt
  std::vector<std::string> buttons;
  std::string explanation;  // the smaller text of a MessageDialog
  std::string folder;       // where a folder or save chooser opens
};

class DialogScript {
 public:
  // Installs the script; dialogs are recorded from then on.
  static void Install();
  static void Uninstall();
  static bool Installed();

  // Answers for MessageDialog/AskYesNo (button index; 0 = first, e.g. Yes), in order.
  // With the queue empty a dialog answers with its default button.
  static void PushAnswer(int button);
  // Answers for folder and save choosers; nil cancels.
  static void PushFolder(Ref<FolderItem> item);

  // Actions for windows shown with ShowModal, in order: each runs inside the
  // modal loop once the window is up, and the window is closed after it
  // (unless the action closed it). With none queued the window is closed at once.
  static void PushWindowAction(std::function<void(Window&)> action);

  // The next count ShowURL / Launch calls are recorded and refused, as a
  // desktop without a browser or a handler would refuse them.
  static void RefuseNextHandOffs(int count);
  // The next count are taken, and refused soon after on the event loop, as
  // an opener that starts and then finds no application refuses them.
  static void RefuseNextHandOffsLater(int count);

  static const std::vector<ShownDialog>& Shown();
  static std::vector<std::string> Messages();  // texts only, in order
  static void Clear();
};

}  // namespace testing

namespace internal {
// The presenters' side: when the script is installed these record the dialog,
// set the answer from the queue and return true; otherwise they return false
// and the caller shows the real dialog.
// A one-button notice: recorded, takes nothing from the answer queue.
bool ScriptedNotice(const testing::ShownDialog& dialog);
bool ScriptedButton(const testing::ShownDialog& dialog, int defaultButton, int& answer);
bool ScriptedFolder(const testing::ShownDialog& dialog, Ref<FolderItem>& answer);
// ShowURL and Launch: recorded; opened tells whether the desktop took it,
// and a hand-off refused later calls refused.
bool ScriptedHandOff(const testing::ShownDialog& dialog, bool& opened, const std::function<void()>& refused);
// A modal window: recorded as kind "window" with its title when the script is installed.
bool ScriptedModal(Window& w);
// Runs the next queued window action, if any.
void RunScriptedModal(Window& w);
}  // namespace internal

}  // namespace fw

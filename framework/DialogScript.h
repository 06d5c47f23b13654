#pragma once
// Test seam for dialogs: while installed, message boxes, questions and file
// choosers are recorded and answered from a queue instead of shown.
#include <string>
#include <vector>

#include "framework/Object.h"

namespace fw {

class FolderItem;

namespace testing {

struct ShownDialog {
  std::string kind;     // "msgbox", "dialog", "selectfolder", "savefile"
  std::string message;  // the text or prompt
  std::vector<std::string> buttons;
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

  static const std::vector<ShownDialog>& Shown();
  static std::vector<std::string> Messages();  // texts only, in order
  static void Clear();
};

}  // namespace testing
}  // namespace fw

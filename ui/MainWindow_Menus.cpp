// The main window's menu items, found by name on MenuBar1, and the six
// commands of the program's own.
#include <functional>
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/widgets/Launcher.h"
#include "framework/widgets/MsgBox.h"
#include "library/Module1.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"
#include "ui/TroubleshootingWindow.h"
#include "ui/MenuBar1.h"
#include "ui/SettingsWindow.h"

namespace {

// Every menu lookup here goes through this one call: the accessors hand its result on, and Bind
// hangs a window method on it. Nothing is cached, so each call asks the bar again. The result can
// be nil, and Bind tests for that before using it.
fw::Ref<fw::MenuItem> Find(const char* name) { return MenuBar1::Instance()->Item(name); }

// The bar outlives any one main window: a pick reaches the window open now.
void Bind(const char* name, bool (MainWindow::*handler)()) {
  // A name that finds no item is passed over without a message, so a command that does nothing may
  // be a name that no longer matches the bar. Assigning Action replaces the earlier one: binding
  // again for a new window does not make a pick run twice.
  if (auto item = Find(name))
    item->Action = [handler] {
      // The handler is kept as a member pointer, with no window captured, and the window is looked
      // up at the pick. With none open the pick does nothing. The handler's bool result is dropped
      // here.
      if (MainWindow::Exists()) (MainWindow::Instance().*handler)();
    };
}

// "ReadMe.rtf" beside the program, else in its resources folder; nil when neither holds it.
fw::Ref<fw::FolderItem> ReadMeFile() {
  // The order decides: a copy beside the program wins over one in the resources folder.
  for (auto folder : {fw::SpecialFolder::ApplicationFolder(), fw::SpecialFolder::Resources()}) {
    if (!folder) continue;
    auto file = folder->Child("ReadMe.rtf");
    // An item can stand for a file that is not on disk, so being non-nil is not enough.
    if (file && file->Exists()) return file;
  }
  return nullptr;
}

}  // namespace

// The names are plain strings the compiler cannot check; each must match the bar's own spelling.
fw::Ref<fw::MenuItem> MainWindow::HelpMenu() { return Find("HelpMenu"); }
fw::Ref<fw::MenuItem> MainWindow::AppleAboutKestrovaPhoto() { return Find("AppleAboutKestrovaPhoto"); }
fw::Ref<fw::MenuItem> MainWindow::UntitledSeparator0() { return Find("UntitledSeparator0"); }
fw::Ref<fw::MenuItem> MainWindow::HelpVisitTolvane() { return Find("HelpVisitTolvane"); }
fw::Ref<fw::MenuItem> MainWindow::UntitledSeparator() { return Find("UntitledSeparator"); }
fw::Ref<fw::MenuItem> MainWindow::HelpOpenReadMe() { return Find("HelpOpenReadMe"); }
fw::Ref<fw::MenuItem> MainWindow::HelpInstructionsTroubleshooting() { return Find("HelpInstructionsTroubleshooting"); }
fw::Ref<fw::MenuItem> MainWindow::EditMenu() { return Find("EditMenu"); }
fw::Ref<fw::MenuItem> MainWindow::EditPreferences() { return Find("EditPreferences"); }
fw::Ref<fw::MenuItem> MainWindow::UntitledSeparator1() { return Find("UntitledSeparator1"); }
fw::Ref<fw::MenuItem> MainWindow::EditSelectAll() { return Find("EditSelectAll"); }
fw::Ref<fw::MenuItem> MainWindow::UntitledMenu0() { return Find("UntitledMenu0"); }
fw::Ref<fw::MenuItem> MainWindow::EditClear() { return Find("EditClear"); }
fw::Ref<fw::MenuItem> MainWindow::EditPaste() { return Find("EditPaste"); }
fw::Ref<fw::MenuItem> MainWindow::EditCopy() { return Find("EditCopy"); }
fw::Ref<fw::MenuItem> MainWindow::EditCut() { return Find("EditCut"); }
fw::Ref<fw::MenuItem> MainWindow::UntitledMenu1() { return Find("UntitledMenu1"); }
fw::Ref<fw::MenuItem> MainWindow::EditUndo() { return Find("EditUndo"); }
fw::Ref<fw::MenuItem> MainWindow::FileMenu() { return Find("FileMenu"); }
fw::Ref<fw::MenuItem> MainWindow::FileQuit() { return Find("FileQuit"); }
fw::Ref<fw::MenuItem> MainWindow::FileRefresh() { return Find("FileRefresh"); }

void MainWindow::AddMenuHandlers() {
  Bind("AppleAboutKestrovaPhoto", &MainWindow::_AppleAboutKestrovaPhoto_Action);
  Bind("EditPreferences", &MainWindow::_EditPreferences_Action);
  Bind("HelpVisitTolvane", &MainWindow::_HelpVisitTolvane_Action);
  Bind("HelpInstructionsTroubleshooting", &MainWindow::_HelpInstructionsTroubleshooting_Action);
  Bind("FileRefresh", &MainWindow::_FileRefresh_Action);
  Bind("HelpOpenReadMe", &MainWindow::_HelpOpenReadMe_Action);
}

bool MainWindow::_AppleAboutKestrovaPhoto_Action() {
  // The two calls are a pair around the modal box: any return added between them must enable the
  // windows again first.
  Module1::DisableAllWindowsWin32();
  AboutBox::Instance().ShowModal();
  Module1::EnableAllWindowsWin32();
  return false;
}

bool MainWindow::_EditPreferences_Action() {
  // Unlike the toolbar's settings button, this shows the same window without running it modally or
  // disabling the others.
  SettingsWindow::Instance().Show();
  return false;
}

bool MainWindow::_HelpVisitTolvane_Action() {
  // The host must come without scheme or trailing slash, as both are added here.
  const std::string address = "https://" + Module1::MakerWebHost() + "/";
  // A desktop without a browser refuses it, at once or soon after: the user
  // gets the address to open by hand.
  auto refused = [address] { fw::MsgBox("The web site could not be opened. It can be found at:\r\r" + address); };
  // A refusal comes either as a false result or later through the callback, which therefore holds
  // its own copy of the address.
  if (!fw::ShowURL(address, refused)) refused();
  return false;
}

bool MainWindow::_HelpInstructionsTroubleshooting_Action() {
  TroubleshootingWindow::Instance().Show();
  return false;
}

bool MainWindow::_FileRefresh_Action() {
  // While a load runs this only cancels it and notes the request; LoadEnded then does the refresh,
  // so the tables may still be filled on return.
  RefreshAction();
  return false;
}

bool MainWindow::_HelpOpenReadMe_Action() {
  auto file = ReadMeFile();
  if (file) {
    // A desktop with no application for it refuses it, at once or soon
    // after: the user gets its place.
    const std::string path = file->NativePath();
    // The path is copied into the callback, which may run after this method and its file item are
    // gone.
    auto refused = [path] { fw::MsgBox("The ReadMe could not be opened. It is the file:\r\r" + path); };
    if (!fw::Launch(*file, true, refused)) refused();
  } else
    fw::MsgBox("The ReadMe is not contained in the same folder as " + Module1::kApplicationName() +
               ". Please put the ReadMe back for this function to operate properly.");
  return false;
}

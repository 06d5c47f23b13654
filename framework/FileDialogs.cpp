/*
 * Asks the user for a folder or a save path and returns nil when there is no choice. Both choosers
 * try the dialog script first, then give up if no application object exists or the program is
 * ending, and only then open a Qt dialog.
 */
#include "framework/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>

#include "framework/Application.h"
#include "framework/DialogScript.h"
#include "framework/GuiBridge.h"
#include "framework/FolderItem.h"
#include "framework/QtBridge.h"

namespace fw {

namespace {

// A quit while a chooser is up cancels it.
void CancelChoosers() {
  // Rejecting makes the waiting chooser call return an empty path, which its caller turns into
  // nil.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) d->reject();
}

}  // namespace

Ref<FolderItem> SelectFolder(const std::string& prompt) {
  Ref<FolderItem> answer;
  // The return value, not the item, says whether the script answered, so a scripted nil counts as
  // a cancel.
  if (internal::ScriptedFolder({"selectfolder", prompt, {}, ""}, answer)) return answer;
  if (!QApplication::instance() || Runtime::Ending()) return nullptr;
  internal::QuitEndsLoop ends(CancelChoosers);
  QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), internal::ToQ(prompt));
  if (dir.isEmpty()) return nullptr;
  return std::make_shared<FolderItem>(internal::FromQ(dir));
}

Ref<FolderItem> GetSaveFolderItem(const std::string& filter, const std::string& defaultName) {
  Ref<FolderItem> answer;
  if (internal::ScriptedFolder({"savefile", defaultName, {}, filter}, answer)) return answer;
  if (!QApplication::instance() || Runtime::Ending()) return nullptr;
  internal::QuitEndsLoop ends(CancelChoosers);
  // "JPEG image" becomes "JPEG image (*)"; "*.jpg" and an empty filter pass unchanged.
  QString qfilter = internal::ToQ(filter);
  // A bare type name becomes a filter that shows every file.
  if (!qfilter.isEmpty() && !qfilter.contains('*')) qfilter += " (*)";
  QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), internal::ToQ(defaultName), qfilter);
  if (path.isEmpty()) return nullptr;
  return std::make_shared<FolderItem>(internal::FromQ(path));
}

}  // namespace fw

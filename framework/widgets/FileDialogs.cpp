/*
 * Asks for a folder or a save path, and turns a declared type name into a file dialog filter. Both
 * choosers find a start folder, offer the question to the dialog script, and show the Qt dialog
 * only if the script declines. A choice is remembered in LastFolder, so the next chooser opens
 * there; null means nothing was chosen or no dialog could be shown. Types must be declared before
 * a filter can use their extensions.
 */
#include "framework/widgets/FileDialogs.h"
#include "framework/widgets/TestHooks.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "framework/core/Application.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/PaintBridge_p.h"
#include "framework/widgets/DialogScript.h"
#include "framework/widgets/FileType.h"
#include "framework/widgets/GuiBridge_p.h"

namespace fw {

namespace {

// The folder a chooser was last left in, this run; empty before the first.
QString& LastFolder() {
  static auto* folder = new QString;
  return *folder;
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString StartFolder() {
  // Checked again at each call, since the remembered folder may have been deleted meanwhile; the
  // home folder is the last resort.
  if (IsFolder(LastFolder())) return LastFolder();
  // XDG's Pictures folder, from user-dirs.dirs; only when it is really there.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (IsFolder(pictures)) return pictures;
  return QDir::homePath();
}

// A cancelled chooser leaves the last folder as it was. For a saved file the folder around it is
// kept: /a/b/out.png leaves /a/b.
void Remember(const Ref<FolderItem>& chosen, bool isFolder) {
  if (!chosen) return;
  QFileInfo info(internal::ToQ(chosen->NativePath()));
  LastFolder() = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

// Held weakly: a type the program releases at exit is gone from here too.
std::vector<std::weak_ptr<FileType>>& Declared() {
  static auto* types = new std::vector<std::weak_ptr<FileType>>;
  return *types;
}

// Lets names match despite spacing, so "Text File" finds "TextFile". The bytes are read as
// unsigned because isspace is undefined for most negative values.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (!std::isspace(c)) out += FoldCase(static_cast<char>(c));
  return out;
}

// How the desktop's file dialogs name a type by its first extension, with the
// extensions it counts as the same type.
struct DesktopType {
  const char* extension;
  const char* name;
  const char* patterns;
};
constexpr DesktopType kDesktopTypes[] = {
    {"jpg", "JPEG image", "*.jpg *.jpeg"},
    {"jpeg", "JPEG image", "*.jpg *.jpeg"},
    {"png", "PNG image", "*.png"},
};

// A quit while a chooser is up cancels it.
void CancelChoosers() {
  // Rejecting counts as a cancel: the waiting chooser call gets an empty path and returns null.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) d->reject();
}

}  // namespace

void DeclareFileType(const Ref<FileType>& type) {
  if (type) Declared().push_back(type);
}

// Empty filters and ones that already hold a pattern pass unchanged. Otherwise the first living
// declared type with a matching name wins: "Notes" with ".txt;.md" gives "Notes (*.txt *.md)".
std::string ChooserFilter(const std::string& filter) {
  if (filter.empty() || filter.find('*') != std::string::npos) return filter;
  for (const auto& weak : Declared()) {
    const Ref<FileType> type = weak.lock();
    if (!type || Squeezed(type->Name) != Squeezed(filter)) continue;
    std::vector<std::string> extensions;
    size_t start = 0;
    // With ".jpg; .png" (10 characters) the pieces run from 0 to 4 and from 5 to 10; start then
    // becomes 11 and ends the loop.
    while (start <= type->Extensions.size()) {
      size_t end = type->Extensions.find(';', start);
      if (end == std::string::npos) end = type->Extensions.size();
      std::string ext = type->Extensions.substr(start, end - start);
      // A piece of only dots and spaces yields npos, which erases all of it, and it is then
      // skipped.
      ext.erase(0, ext.find_first_not_of(". "));
      if (!ext.empty()) extensions.push_back(Squeezed(ext));
      start = end + 1;
    }
    if (extensions.empty()) return type->Name + " (*)";
    // The first extension alone decides: "jpeg" gives "JPEG image (*.jpg *.jpeg)" whatever the
    // type's own name is.
    for (const DesktopType& d : kDesktopTypes)
      if (extensions.front() == d.extension) return std::string(d.name) + " (" + d.patterns + ")";
    std::string patterns;
    for (const auto& ext : extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
    return type->Name + " (" + patterns + ")";
  }
  // A name nothing declared: every file, under that name.
  return filter + " (*)";
}

Ref<FolderItem> SelectFolder(const std::string& prompt) {
  Ref<FolderItem> answer;
  const QString start = StartFolder();
  if (internal::ScriptedFolder({"selectfolder", prompt, {}, "", internal::FromQ(start)}, answer)) {
    Remember(answer, true);
    return answer;
  }
  // Comes after the script, so scripted answers work without a QApplication.
  if (!QApplication::instance() || Runtime::Ending()) return nullptr;
  internal::ActivationReturn back;
  internal::QuitEndsLoop ends(CancelChoosers);
  QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), internal::ToQ(prompt), start);
  if (dir.isEmpty()) return nullptr;
  answer = std::make_shared<FolderItem>(internal::FromQ(dir));
  Remember(answer, true);
  return answer;
}

Ref<FolderItem> GetSaveFolderItem(const std::string& filter, const std::string& defaultName) {
  Ref<FolderItem> answer;
  const QString start = StartFolder();
  const std::string shown = ChooserFilter(filter);
  if (internal::ScriptedFolder({"savefile", defaultName, {}, shown, internal::FromQ(start)}, answer)) {
    Remember(answer, false);
    return answer;
  }
  if (!QApplication::instance() || Runtime::Ending()) return nullptr;
  internal::ActivationReturn back;
  internal::QuitEndsLoop ends(CancelChoosers);
  QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                              QDir(start).filePath(internal::ToQ(defaultName)), internal::ToQ(shown));
  if (path.isEmpty()) return nullptr;
  answer = std::make_shared<FolderItem>(internal::FromQ(path));
  Remember(answer, false);
  return answer;
}

namespace testing {
void ForgetChoosersFolder() { LastFolder().clear(); }
}  // namespace testing

}  // namespace fw

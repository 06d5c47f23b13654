#include "framework/Launcher.h"

#include <QDesktopServices>
#include <QUrl>

#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "framework/QtBridge.h"

namespace fw {

bool ShowURL(const std::string& address) {
  if (internal::ScriptedNotice({"showurl", address, {}, {}})) return true;
  QUrl url(internal::ToQ(address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

bool Launch(const FolderItem& file, bool /*activate*/) {
  // The desktop brings the opened application forward by itself.
  if (!file.Exists()) return false;
  if (internal::ScriptedNotice({"launch", file.NativePath(), {}, {}})) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(internal::ToQ(file.NativePath())));
}

}  // namespace fw

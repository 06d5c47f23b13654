/*
 * Opens web addresses and existing files through QDesktopServices, after first offering each to
 * ScriptedHandOff, which can take the request over and supply the result.
 */
#include "framework/Launcher.h"

#include <QDesktopServices>
#include <QUrl>

#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "framework/QtBridge.h"

namespace fw {

bool ShowURL(const std::string& address) {
  bool opened = false;
  if (internal::ScriptedHandOff({"showurl", address, {}, {}}, opened)) return opened;
  // Strict mode makes a malformed address invalid instead of having Qt repair it.
  QUrl url(internal::ToQ(address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

bool Launch(const FolderItem& file, bool /*activate*/) {
  // The desktop brings the opened application forward by itself.
  if (!file.Exists()) return false;
  bool opened = false;
  if (internal::ScriptedHandOff({"launch", file.NativePath(), {}, {}}, opened)) return opened;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(internal::ToQ(file.NativePath())));
}

}  // namespace fw

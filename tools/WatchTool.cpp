/*
 * Keeps the first device to attach until it leaves, and reports both events on standard output. A
 * notice's reference is either kept in watched_ or released before Notice() returns. Input lines
 * matter only for quitting and the test words.
 */
#include "tools/WatchTool.h"

#include <cstdlib>

#include "tools/ToolOutput.h"
#include "tools/ToolReplies.h"

WatchTool::~WatchTool() {
  if (watched_) AMDeviceRelease(watched_);
}

void WatchTool::Subscribed() { ToolOutput::Reply(ToolReplies::kCallbackRegistered); }

void WatchTool::Notice(const DeviceWatch::Notice& notice) {
  if (notice.msg == ADNCI_MSG_CONNECTED && !watched_) {
    watched_ = notice.device;  // keeps the notice's reference
    ToolOutput::Reply("Device attached");
    return;
  }
  if (notice.msg == ADNCI_MSG_DISCONNECTED && notice.device == watched_) {
    // The kept reference goes here, the disconnect notice's own one at the end.
    AMDeviceRelease(watched_);
    watched_ = nullptr;
    ToolOutput::Reply(ToolReplies::kDisconnected);
  }
  AMDeviceRelease(notice.device);
}

bool WatchTool::Line(const InputLines::Line& line) {
  if (line.tooLong) return true;
  if (line.text == "quit") return false;
  const char* folder = std::getenv("KESTROVA_FOLDER_DEVICE");
  if (folder && *folder) {
    if (line.text == "test-detach") KPFolderDeviceDetach();
    if (line.text == "test-attach") KPFolderDeviceAttach();
  }
  return true;
}

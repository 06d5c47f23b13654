#pragma once
// The device-tool shell: speaks to the file-transfer tool MDShell_kvp by one
// text line per request. What the photo retrieval and the copy run use of it
// is here: the connection flags, the two file requests and the wait flag
// their replies clear. The tool process and its reply handler come with the
// device tools; until a tool runs, nothing is connected and every request is
// refused by the gate below.
#include <cstdint>
#include <string>

#include "framework/FolderItem.h"

class iPhoneShell {
 public:
  iPhoneShell() = default;
  virtual ~iPhoneShell() = default;
  iPhoneShell(const iPhoneShell&) = delete;
  iPhoneShell& operator=(const iPhoneShell&) = delete;

  // The tool reported a device connection / its file service ready.
  bool isConnectediPhone = false;
  bool isRegisterediPhone = false;
  // "iPhone" or "iPod touch" once the tool named the model.
  std::string displayNameMD;
  // A getfile or getfilePartial request is outstanding; its reply clears it.
  bool waitingForFile = false;
  // 0 after a successful single-file copy, 1 after a failed one.
  int32_t lastCopyError = 0;

  // Restarts the tool and its connection watcher; returns at once.
  virtual void ConnectiPhone() {}

  // "gfr <remote> ||| <local path> ||| <maxSize>": the whole device file,
  // at most maxSize bytes, into local. Only while connected and registered.
  void getfile(const std::string& remote, const fw::FolderItem& local, int32_t maxSize);
  // "getPart <remote> ||| <local path> ||| <length> ||| <offset>".
  void getfilePartial(const std::string& remote, const fw::FolderItem& local, int32_t offset, int32_t length);

 protected:
  // One request line to the tool's standard input.
  virtual void WriteLine(const std::string& line) { (void)line; }
};

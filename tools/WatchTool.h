#pragma once
// The connection watcher MDConShell_kvp: it watches the first device that
// arrives and, when that device leaves, says "Disconnected from Callback"
// and watches for the next one. The program writes nothing to it; it ends
// on "quit" or end of input all the same. With the folder device
// configured, "test-detach" and "test-attach" move the folder device in
// this process, for tests.
#include "tools/DeviceWatch.h"
#include "tools/InputLines.h"
#include "tools/ToolLoop.h"

class WatchTool : public ToolLoop::Handler {
 public:
  WatchTool() = default;
  ~WatchTool() override;

  void Subscribed() override;
  void Notice(const DeviceWatch::Notice& notice) override;
  bool Line(const InputLines::Line& line) override;

 private:
  am_device* watched_ = nullptr;  // retained
};

#pragma once
// The batch copy: every checked photo of every selected album into a folder
// the user chooses, with the progress sheet and its Cancel button. One
// thread per press of the Copy button; the photos themselves are written by
// the copy run (export/CopyRun.h), which this thread shows.
#include <cstdint>
#include <memory>
#include <string>

#include "export/CopyRun.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"
#include "framework/core/Thread.h"

class CopyThread : public fw::Thread, private CopyRunSink {
 public:
  CopyThread();
  ~CopyThread() override;

  // A copy run is under way, from its start to its end.
  static bool Running() { return running_ > 0; }

  // The folder for album's photos inside destination (see ExportNames).
  fw::Ref<fw::FolderItem> CreateEnclosingFolderStructure(const fw::Ref<fw::FolderItem>& destination, int32_t album);
  // A photo or album name made safe for the destination disk.
  std::string ReplaceChars(const std::string& name);
  // Writes one photo into its album folder dest, file being its JPEG-named target.
  void saveImage(int32_t photo, const fw::Ref<fw::FolderItem>& file, const fw::Ref<fw::FolderItem>& dest);
  // Reconnects the device tool and waits for the device to register: a look
  // every connectWaitStepMs, giving up after connectWaitLooks sleeps.
  void MDConnectWait();

  int connectWaitStepMs = 250;
  int connectWaitLooks = 40;

  static std::string kBusy();

 protected:
  void Event_Run() override;

 private:
  void PhotoStarted(int32_t counter, int32_t total) override;
  // Steps 16 to 18 of every way out: the sheet reset and closed, the flag cleared.
  void EndRun(bool resetSheet);
  // The run's work; outside a run, one whose chosen folder is destination.
  CopyRun& Work(const fw::Ref<fw::FolderItem>& destination);

  std::unique_ptr<CopyRun> run_;
  static inline int running_ = 0;
};

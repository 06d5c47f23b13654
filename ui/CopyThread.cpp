/*
 * Takes one batch copy from its checks to its closing summary. Event_Run refuses early when there
 * are no images, no device, no selection or no folder, then hands the work to a CopyRun, which
 * reports back through PhotoStarted. Module1::CancelList is shared state: MDConnectWait sets it to
 * signal failure, and EndRun clears it on the way out. The run object outlives EndRun, because the
 * summary is read from it afterwards.
 */
#include "ui/CopyThread.h"

#include "device/iPhoneShell.h"
#include "export/ExportNames.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/FileDialogs.h"
#include "framework/widgets/MsgBox.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

// Counts the run as under way for as long as it lives.
struct RunningMark {
  // Tied to scope, so the count drops on every return and on exceptions too. A count rather than a
  // flag keeps Running() true when one of two overlapping runs ends.
  explicit RunningMark(int& n) : n_(n) { ++n_; }
  ~RunningMark() { --n_; }
  int& n_;
};

}  // namespace

CopyThread::CopyThread() = default;
CopyThread::~CopyThread() = default;

std::string CopyThread::kBusy() {
  return "A photo is still being read from the device. Please try again when it has arrived.";
}

fw::Ref<fw::FolderItem> CopyThread::CreateEnclosingFolderStructure(const fw::Ref<fw::FolderItem>& destination,
                                                                   int32_t album) {
  return ExportNames::CreateEnclosingFolderStructure(destination, album);
}

std::string CopyThread::ReplaceChars(const std::string& name) { return ExportNames::ReplaceChars(name); }

CopyRun& CopyThread::Work(const fw::Ref<fw::FolderItem>& destination) {
  // The run is made on first use and kept, so destination matters only when there is none yet.
  if (!run_) run_ = std::make_unique<CopyRun>(destination, static_cast<CopyRunSink*>(this));
  return *run_;
}

void CopyThread::saveImage(int32_t photo, const fw::Ref<fw::FolderItem>& file, const fw::Ref<fw::FolderItem>& dest) {
  Work(dest).saveImage(photo, file, dest);
}

// Looks first, then sleeps, so a device already registered costs no wait. With 250 ms and 40 looks
// it gives up after the 41st sleep, when count reaches 41, at least 10.25 seconds in. Without a
// shell it waits just as long and then fails.
void CopyThread::MDConnectWait() {
  iPhoneShell* shell = Module1::ipSHL.get();
  if (shell) shell->ConnectiPhone();
  for (int count = 0;;) {
    if (shell && shell->isRegisterediPhone) return;
    fw::Thread::Sleep(connectWaitStepMs);
    if (++count > connectWaitLooks) break;
    fw::Thread::YieldPoint();
  }
  Module1::MobileDeviceFound = false;
  fw::MsgBox((shell ? shell->displayNameMD : std::string()) + " not found");
  // The method returns nothing; this flag is how Event_Run learns that the wait failed.
  Module1::CancelList = true;
}

// counter doubles as the bar's position, which works because Event_Run sets the bar's maximum to
// the same total.
void CopyThread::PhotoStarted(int32_t counter, int32_t total) {
  ProgressWindowMain& sheet = ProgressWindowMain::Instance();
  sheet.MoveBar(counter);
  sheet.StatusText1.SetText("iPod Activity: Copying #" + std::to_string(counter) + " of " + std::to_string(total));
  sheet.Refresh();
}

void CopyThread::EndRun(bool resetSheet) {
  if (resetSheet) {
    ProgressWindowMain& sheet = ProgressWindowMain::Instance();
    sheet.ProgressBar1.SetValue(0);
    sheet.ProgressBar1.SetMaximum(100);
    sheet.StatusText1.SetText("iPod Activity: Idle");
  }
  if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
  Module1::CancelList = false;
}

void CopyThread::Event_Run() {
  RunningMark mark(running_);
  // A flag left set from earlier would be taken for a failed connection after MDConnectWait, which
  // does not clear it on success.
  Module1::CancelList = false;
  try {
    if (Module1::totalImages < 1) {
      fw::MsgBox("No Images Selected");
      EndRun(false);
      return;
    }
    if (Module1::MobileDeviceFound) {
      MDConnectWait();
      // Without the device there is nothing to fetch the photos from.
      if (Module1::CancelList) {
        EndRun(false);
        return;
      }
    }
    // Any one of the three device signs is enough to go on.
    if (!Module1::iPodFound && !MobileDevice::connected && !Module1::MobileDeviceFound) {
      fw::MsgBox("No iPod Found");
      EndRun(false);
      return;
    }
    const int32_t total = Module1::numSelectedImages();
    if (total < 1) {
      fw::MsgBox("No files Found to copy");
      EndRun(true);
      return;
    }
    auto destination = fw::SelectFolder("Choose the folder to copy the photos into:");
    // No folder chosen ends the run quietly, without a message.
    if (!destination) {
      EndRun(true);
      return;
    }
    if (!destination->Directory()) {
      fw::MsgBox("Destination folder does not exist");
      EndRun(true);
      return;
    }

    ProgressWindowMain::ShowWithinMainWindow();
    ProgressWindowMain& sheet = ProgressWindowMain::Instance();
    sheet.ProgressBar1.SetMaximum(total);
    sheet.StatusText1.SetText("");
    sheet.StatusText2.SetText("");
    MainWindow::Instance().Refresh();

    // Replaces a run that saveImage may have left behind, so this batch starts with its own object
    // and folder.
    run_ = std::make_unique<CopyRun>(destination, static_cast<CopyRunSink*>(this));
    run_->CopyAll(total);
    // The sheet is closed before the summary box appears, and an empty summary shows no box.
    EndRun(true);
    const std::string summary = run_->Summary();
    if (!summary.empty()) fw::MsgBox(summary);
  } catch (const fw::NilObjectException&) {
    EndRun(true);
    fw::MsgBox("iPod must be in Manual Mode. Please follow instructions in Read Me (NilObjectException in CopyThread)");
  } catch (const fw::OutOfBoundsException&) {
    EndRun(true);
    fw::MsgBox(
        "iPod must be in Manual Mode. Please follow instructions in Read Me (OutOfBoundsException in CopyThread)");
  }
  // Clears the flag once more in case it was set while a closing message box was open.
  Module1::CancelList = false;
}

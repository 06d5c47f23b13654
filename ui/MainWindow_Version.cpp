// The update check's start and its download's three events; the decision is
// VersionThread's.
#include <map>
#include <memory>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/MsgBox.h"
#include "framework/core/System.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"
#include "ui/VersionThread.h"

namespace {

// The check under way, so that a second one started meanwhile is ignored.
std::weak_ptr<VersionThread> gRunningCheck;

fw::Ref<fw::FolderItem> VersionFileItem() {
  return fw::SpecialFolder::TemporaryChild(VersionThread::kVersionFileName);
}

}  // namespace

void MainWindow::CheckVersion() {
  // KESTROVA_UPDATE_CHECK=off: no download; the check ends at once (tests,
  // machines without a network).
  if (fw::System::Setting("KESTROVA_UPDATE_CHECK") == "off") {
    StartDeviceSearch();
    return;
  }
  try {
    auto running = gRunningCheck.lock();
    if (Module1::StillDownloading || (running && !running->Finished())) return;

    auto item = VersionFileItem();
    if (item) {
      // A leftover file is never taken for this check's answer.
      if (item->Exists()) item->Delete();
      TCPSocket1.SetMaxBodyBytes(VersionThread::kMaxVersionFileBytes);
      Module1::StillDownloading = true;
      if (!TCPSocket1.Get(Module1::downloadSite, *item)) Module1::StillDownloading = false;
    }
    auto thread = std::make_shared<VersionThread>();
    gRunningCheck = thread;
    thread->Run();
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Check Version");
    StartDeviceSearch();
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in Check Version");
    StartDeviceSearch();
  }
}

void MainWindow::TCPSocket1_Connected() { Module1::TCPconnected = true; }

void MainWindow::TCPSocket1_DownloadComplete(const std::string& /*address*/, int32_t status,
                                             const std::map<std::string, std::string>& /*headers*/,
                                             const fw::FolderItem& file) {
  // Only a found page is a version file; an error page is not read as one.
  if (status != 200) {
    fw::FolderItem written(file.NativePath());
    if (written.Exists()) written.Delete();
  }
  Module1::StillDownloading = false;
}

void MainWindow::TCPSocket1_Error(int32_t /*code*/) {
  try {
    // No partial download is read.
    auto item = VersionFileItem();
    if (item && item->Exists()) item->Delete();
    Module1::StillDownloading = false;
  } catch (const fw::NilObjectException&) {
    Module1::StillDownloading = false;
    fw::MsgBox("NilObject in TCP Error");
  } catch (const fw::OutOfBoundsException&) {
    Module1::StillDownloading = false;
    fw::MsgBox("OutOfBounds in TCP Error");
  }
}

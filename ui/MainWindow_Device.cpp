// The main window's device side: the once-a-second search, the device menu,
// the loader's start, the toolbar, and the refresh back to no device.
#include <memory>
#include <string>

#include "device/DevicePreparation.h"
#include "device/iPhoneShell.h"
#include "device/iPodSearch.h"
#include "export/StoredVersionFetch.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/MsgBox.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "ui/BuildListThread.h"
#include "ui/CopyThread.h"
#include "ui/MainWindow.h"
#include "ui/iPhoneEjectWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/ShuffleAttachedWindow.h"

void MainWindow::FindiPodTimer_Action() {
  Module1::VerifyServiceInstalled();
  if (Module1::BuildThreadRunning) return;
  if (!Module1::iPodFound && !MobileDevice::connected && !Module1::MobileDeviceFound)
    Module1::FindiPod();
  else if (Module1::MobileDeviceFound && Module1::lookingForiPods)
    Module1::FindiPod();
}

void MainWindow::VolumePopup_Change() {
  if (!Module1::iPodFound) return;
  const int k = VolumePopup.ListIndex();
  if (k < 0 || k > Module1::aAvailableiPods.UBound() || k > Module1::aAvailableiPodPaths.UBound()) return;
  // The device is known by its mount point: the same volume at another index is no new device.
  const std::string& path = Module1::aAvailableiPodPaths(k);
  if (path == Module1::currentiPodPath) return;
  if (Module1::BuildThreadRunning) {
    // A load that is running would drop the request: take it up when that load ends.
    reloadAfterLoad_ = true;
    return;
  }
  Module1::currentiPod = Module1::aAvailableiPods(k);
  Module1::currentiPodPath = path;
  BuildNewList();
}

void MainWindow::BuildNewList() {
  if (Module1::BuildThreadRunning) return;
  // Marked before the thread first runs, so a second request made before
  // then is dropped too.
  Module1::BuildThreadRunning = true;
  std::make_shared<BuildListThread>()->Run();
}

void MainWindow::RefreshButton_Action() { RefreshAction(); }

void MainWindow::CopyButton_Action() {
  if (Module1::totalImages < 1 || Module1::numSelectedImages() < 1) return;
  // One run at a time: a second one would share the device and the names.
  if (CopyThread::Running() || StoredVersionFetch::Busy()) {
    fw::MsgBox(CopyThread::kBusy());
    return;
  }
  std::make_shared<CopyThread>()->Run();
}

void MainWindow::SettingsButton_Action() {
  Module1::DisableAllWindowsWin32();
  SettingsWindow::Instance().ShowModalWithin(*this);
  Module1::EnableAllWindowsWin32();
}

void MainWindow::EjectButton_Action() {
  try {
    if (Module1::iPodFound) {
      // The chosen device only, by its mount point, not every volume of its name.
      const int k = VolumePopup.ListIndex();
      std::string path;
      if (k >= 0 && k <= Module1::aAvailableiPodPaths.UBound()) path = Module1::aAvailableiPodPaths(k);
      std::string why;
      const int32_t result = UnmountVolume::FSUnmountVolumeAt(path, &why);
      if (result != 0) {
        // The code alone tells the user nothing: the reason follows on its own line.
        fw::MsgBox("Mac OS Error\r\rError number: " + std::to_string(result) + (why.empty() ? "" : "\r" + why));
        return;
      }
      RefreshAction();
    } else if (MobileDevice::connected || Module1::MobileDeviceFound) {
      Module1::DisableAllWindowsWin32();
      iPhoneEjectWindow::Instance().ShowModalWithin(*this);
      Module1::EnableAllWindowsWin32();
    }
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in Eject");
  }
}

void MainWindow::RefreshAction() {
  if (Module1::BuildThreadRunning) {
    // The tables must not shrink under a running load: stop it, and refresh
    // once it has ended.
    Module1::CancelList = true;
    refreshAfterLoad_ = true;
    return;
  }
  Module1::beenSearching = 0;
  Module1::totalImages = 0;
  Module1::totalAlbums = 0;
  Module1::currentPreview = 0;
  Module1::currentAlbum = 0;
  Module1::currentAlbumPosition = 0;
  Module1::currentPage = 1;
  Module1::totalPages = 0;
  Module1::previewPic = nullptr;
  VolumePopup.DeleteAllRows();
  PreviewSizePopup.DeleteAllRows();
  ConnectionStatic.SetText("No iPod found");
  Module1::DimensionImageArrays(-1);
  Module1::DimensionAlbumArrays(-1, -1);
  PageStatic.SetText("0 of 0");
  Refresh();
  Module1::iPodFound = false;
  Module1::MobileDeviceFound = false;
  if (Module1::ipSHL && Module1::ipSHL->IsRunning()) Module1::ipSHL->DisconnectiPhone();
  FindiPodTimer.SetMode(fw::Timer::ModeMultiple);
  if (MobileDevice::connected) Module1::FindiPod();
}

void MainWindow::EraseInterface() { RefreshAction(); }

void MainWindow::LoadEnded() {
  if (refreshAfterLoad_) {
    refreshAfterLoad_ = reloadAfterLoad_ = false;
    RefreshAction();
    return;
  }
  if (reloadAfterLoad_) {
    reloadAfterLoad_ = false;
    VolumePopup_Change();
  }
}

// --- DeviceMenu ------------------------------------------------------------------

void MainWindow::DeleteAllRows() { VolumePopup.DeleteAllRows(); }
void MainWindow::AddRow(const std::string& text) { VolumePopup.AddRow(text); }
int MainWindow::ListIndex() const { return VolumePopup.ListIndex(); }
void MainWindow::SetListIndex(int row) { VolumePopup.SetListIndex(row); }
int MainWindow::ListCount() const { return VolumePopup.ListCount(); }
std::string MainWindow::Text() const { return VolumePopup.Text(); }
void MainWindow::ShowShuffleAttached() { ShuffleAttachedWindow::Instance().Show(); }

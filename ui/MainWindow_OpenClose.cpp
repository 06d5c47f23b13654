// Where the program really starts and ends: the main window's open and close
// steps, and the temporary working files they clear.
#include <string>
#include <vector>

#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "framework/widgets/MsgBox.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "device/DevicePreparation.h"
#include "device/MobileDevice.h"
#include "device/iPhoneConShell.h"
#include "device/iPhoneShell.h"
#include "device/MobileDeviceLibrary.h"
#include "export/TemporaryFetchFile.h"
#include "ui/MainWindow.h"
#include "ui/PictureResources.h"

namespace {

// The working files of ours in the temporary folder; nothing else there is touched.
const char* const kTempFiles[] = {"iTunesDB", "iTunesCDB", "Photo Database", "kestrova_photo_version.txt",
                                  "Kva_Temp_Buffer_Item", "Kva_Temp_Buffer_Copy_Item"};

// The device tools an earlier run may have left running.
const std::vector<std::string>& DeviceTools() {
  static const std::vector<std::string> tools{"MDShell_kvp", "MDConShell_kvp"};
  return tools;
}

void MaskWith(const fw::Ref<fw::Picture>& pic, const fw::Ref<fw::Picture>& mask) {
  if (!pic || !mask) return;
  pic->Mask()->Graphics().DrawPicture(*mask, 0, 0);
}

}  // namespace

void MainWindow::Event_Open() {
  DeleteTempFiles();

  int32_t version = 0;
  if (fw::System::Gestalt("sysv", version) && version < 0x1058) {
    fw::MsgBox(Module1::kApplicationName() + " requires Mac OS X 10.5.8 or higher to run.");
    if (auto* app = fw::Application::Instance()) app->Quit(0);
    return;
  }

  Module1::KillProcesses(DeviceTools());
  Module1::ipSHL = std::make_shared<iPhoneShell>();
  Module1::ipSHLCon = std::make_shared<iPhoneConShell>();

  // The album list's scroll bar waits, hidden, on the list's right edge.
  ScrollBar2.SetLeft(AlbumListCanvas.Width() - ScrollBar2.Width());
  ScrollBar2.SetTop(AlbumListCanvas.Top());
  ScrollBar2.SetHeight(AlbumListCanvas.Height());

  // Defaults first; the preferences file may then overwrite them.
  Module1::winColorRed = 128;
  Module1::winColorGreen = 128;
  Module1::winColorBlue = 255;
  Module1::thumbSpacing = 60;
  Module1::thumbSpacingHeader = 15;
  Module1::thumbXoffest = 30;
  Module1::checkboxSpacing = 20;
  Module1::currentPage = 1;
  Module1::maxThumbsPage = 500;
  ScalePreviewToFit = true;
  Module1::DisplayAlbumPhotoCounts = true;
  Module1::CopyOverOrig = true;
  Module1::AutoCheckVersion = true;
  Module1::loadThumbnails = true;
  Module1::ChangeCharsForPC = true;
  Module1::jpegQualityValue = 80;
  Module1::CopyDestFolderType = 1;
  Module1::downloadSite = "http://" + Module1::MakerWebHost() + "/kestrovaphoto/kestrova_photo_version.txt";

  MaskWith(CheckBoxT(), CheckBoxT_Mask());
  MaskWith(CheckBoxF(), CheckBoxF_Mask());
  MaskWith(CheckBoxTF(), CheckBoxF_Mask());
  MaskWith(skipb_16(), skipb_16_mask());
  MaskWith(skipf_16(), skipf_16_mask());
  MaskWith(image_16(), image_16_mask());
  MaskWith(photoalbum_16(), photoalbum_16_mask());

  ReadPrefs();
  Module1::VerifyServiceInstalled();
  // The device search never waits for the update check: a slow or silent
  // server would keep the iPod from showing.
  StartDeviceSearch();
  if (Module1::AutoCheckVersion) CheckVersion();

  CheckForFileFlag("displayiphonebuffer", MobileDevice::displayiPhoneBuffer);
  bool interfaceFlag = false;
  CheckForFileFlag("useOldiPhoneInterface", interfaceFlag);
  if (interfaceFlag) Module1::useShellInterface = true;
  CheckForFileFlag("useNewiPhoneInterface", interfaceFlag);
  if (interfaceFlag) Module1::useShellInterface = false;

  Module1::EnableiPhoneSupport = true;
  if (Module1::useShellInterface && !locateMobileDeviceFramework()) Module1::EnableiPhoneSupport = false;
  MobileDevice::LoadAppDlls();
  if (!Module1::useShellInterface) {
    if (MobileDeviceLibrary::Has("AFCFileRefOpen")) {
      bool registered = false;
      try {
        registered = MobileDevice::Register_Callback();
      } catch (const fw::FunctionNotFoundException&) {
      }
      MobileDevice::Log(registered ? "Waiting for MobileDevice... " : "Problem registering main callback. ");
    } else {
      MobileDevice::Log(
          "The Mobile Device Framework could not be loaded. Please re-install the latest version of iTunes and restart "
          "Kestrova.");
    }
  }
}

void MainWindow::Event_Close() {
  // No device notification may come once the window is gone, and no
  // download goes on.
  MobileDevice::Unregister_Callback();
  TCPSocket1.Disconnect();
  WritePrefs();
  DeleteTempFiles();
  if (auto* app = fw::Application::Instance()) app->Quit(0);
}

void MainWindow::StartDeviceSearch() {
  FindiPodTimer.SetMode(fw::Timer::ModeMultiple);
  firstSearchTimer_.SetPeriod(0);
  firstSearchTimer_.Action = [this] {
    if (FindiPodTimer.Mode() != fw::Timer::ModeOff) FindiPodTimer_Action();
  };
  firstSearchTimer_.SetMode(fw::Timer::ModeSingle);
}

void MainWindow::DeleteTempFiles() {
  // Both places the working files may have been kept in, this run or the last.
  for (const auto& temporary : fw::SpecialFolder::TemporaryPlaces()) {
    for (const char* name : kTempFiles) {
      auto item = temporary->Child(name);
      if (item && item->Exists()) item->Delete();
    }
    // The fetch files of single photos, each named after its fetch.
    std::vector<fw::Ref<fw::FolderItem>> fetched;
    for (int i = 1, n = temporary->Count(); i <= n; ++i)
      if (auto entry = temporary->Item(i); entry && entry->Name().rfind(TemporaryFetchFile::kPrefix, 0) == 0)
        fetched.push_back(entry);
    for (auto& entry : fetched)
      if (!entry->Directory()) entry->Delete();
    DeleteFolder(temporary->Child("PhotoData"));
  }
}

void MainWindow::DeleteFolder(const fw::Ref<fw::FolderItem>& f) {
  // Listed first, deleted after, so deleting does not shift the listing; a
  // link is deleted as a link and never followed.
  if (!f || !f->Exists()) return;
  if (f->Directory()) {
    std::vector<fw::Ref<fw::FolderItem>> files, folders;
    const int count = f->Count();
    for (int i = 1; i <= count; ++i) {
      auto entry = f->Item(i);
      if (!entry) continue;
      (entry->Directory() ? folders : files).push_back(entry);
    }
    while (!files.empty()) {
      if (files.back()->Exists()) files.back()->Delete();
      files.pop_back();
    }
    while (!folders.empty()) {
      DeleteFolder(folders.back());
      folders.pop_back();
    }
  }
  f->Delete();
}

bool MainWindow::CheckForFileFlag(const std::string& name, bool& flag) {
  auto item = fw::GetFolderItem(name);
  if (!item) return false;
  flag = item->Exists();
  return true;
}

void MainWindow::PrepareOpenAhead() {
  Module1::FindProcessesAhead(DeviceTools());
  // The open step's marker files, read as it reads them.
  bool oldInterface = false, newInterface = false;
  CheckForFileFlag("useOldiPhoneInterface", oldInterface);
  CheckForFileFlag("useNewiPhoneInterface", newInterface);
  if (!oldInterface || newInterface) {
    // The window's first controls load the picture readers' plug-ins: loaded
    // first, they do not wait for the library's load, nor it for them.
    fw::Picture::PrepareReaders();
    MobileDeviceLibrary::LoadAhead();
  }
}

bool MainWindow::locateMobileDeviceFramework() {
  const std::string path = MobileDeviceLibrary::Path();
  return !path.empty() && fw::FolderItem(path).Exists();
}

void MainWindow::CopyMobileDeviceDLL() {}

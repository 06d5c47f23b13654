#include "ui/BuildListThread.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "device/DeviceMenu.h"
#include "device/DevicePreparation.h"
#include "device/MobileDevice.h"
#include "device/iPhoneShell.h"
#include "device/iPodSearch.h"
#include "framework/core/Application.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/MsgBox.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindowMain.h"

namespace {

// A child of a folder by name; a name that makes no item is a missing object.
fw::Ref<fw::FolderItem> ChildOf(const fw::Ref<fw::FolderItem>& folder, const std::string& name) {
  auto child = folder ? folder->Child(name) : nullptr;
  if (!child) throw fw::NilObjectException("no item \"" + name + "\"");
  return child;
}

// The device tool's copy of the Photo Database has arrived.
bool DeviceToolHasPhotoDatabase() { return Module1::ipSHL && Module1::ipSHL->databasePresentPhoto; }

// The device menu has a chosen row that names a volume (without a menu, a
// device being read).
bool HasChosenDeviceRow() {
  if (DeviceMenu* menu = DeviceMenu::Current()) {
    const int row = menu->ListIndex();
    return row >= 0 && row <= Module1::aAvailableiPodPaths.UBound() && !Module1::aAvailableiPodPaths(row).empty();
  }
  return !Module1::currentiPodPath.empty();
}

// The thumbnail column's page step: the canvas height in whole rows,
// worked in double precision, so that a product just below the height
// comes out one less (123 gives 122).
int32_t PageStepFor(int32_t height, int32_t spacing) {
  if (spacing <= 0) return height;
  const double h = height, s = spacing;
  return static_cast<int32_t>((h / s) * s);
}

}  // namespace

struct BuildListThread::LibraryFile {
  fw::Ref<fw::FolderItem> file;  // nil: none chosen
  // The chosen iPod's volume has left since it was listed.
  bool volumeLeft = false;
  // The volume's Photos folder leads outside it: nothing is read there.
  bool refused = false;
};

BuildListThread::BuildListThread() : reader_(*this), sqlReader_(*this), thumbnails_(*this, this) {}
BuildListThread::~BuildListThread() = default;

std::string BuildListThread::kNoPhotos() { return "This iPod does not contain photos."; }

std::string BuildListThread::kNoPhotoDatabase() {
  return "This iPod's Photo folder does not contain a Photo Database.";
}

std::string BuildListThread::kiPodLeft() { return "The iPod is no longer connected."; }

std::string BuildListThread::kNoiOSLibrary() {
  // A copy refused for room says so itself, with the size and the folder.
  return MobileDevice::copyRefused.empty() ? SQLPhotoLibraryReader::kNoLibrary() : MobileDevice::copyRefused;
}

template <class F>
bool BuildListThread::Guarded(F step) {
  try {
    step();
    return true;
  } catch (const fw::NilObjectException&) {
    Message("NilObject in Build New List");
  } catch (const fw::OutOfBoundsException&) {
    Message("OutOfBounds in Build New List");
  } catch (const std::exception& e) {
    // Nothing may leave the thread: the user is told what stopped the load.
    Message(std::string("Error in Build New List: ") + e.what());
  } catch (...) {
    // The end of the program unwinds a paused load: no failure, and no box.
    fw::Thread::RethrowShutdown();
    Message("Error in Build New List");
  }
  return false;
}

void BuildListThread::Event_Run() {
  // A load stopped half-way leaves no half-made tables for the window, the
  // preview or a copy to read.
  if (!Guarded([this] { Load(); })) CleanUp();
  // Every way out, a caught failure included: the sheet goes, the flags are
  // cleared so that the window draws and loads again, and it repaints.
  CloseSheet();
  Module1::BuildThreadRunning = false;
  Module1::CancelList = false;
  // A window closed under the run is not made again for its repaint.
  if (!MainWindow::Exists()) return;
  Guarded([this] {
    FinishUp();
    MainWindow::Instance().LoadEnded();
  });
}

void BuildListThread::Load() {
  Module1::BuildThreadRunning = true;
  Module1::CancelList = false;

  const LibraryFile library = ChooseLibraryFile();

  // A file of the device's library left behind for room: the user is told,
  // and what did come is read.
  if (!Module1::lookingForiPods && MobileDevice::connected && !MobileDevice::copyRefused.empty() && library.file &&
      library.file->Exists())
    Message(MobileDevice::copyRefused);

  if (!Module1::lookingForiPods && MobileDevice::PhotoLibraryIsSQL) {
    SQLBuildList(library.file.get());
    if (!Module1::CancelList) SQLCreateThumbPics();
    HandOff();
  } else if (!Module1::lookingForiPods) {
    ReadLibrary(library);
    if (!Module1::CancelList) CreateThumPics();
    HandOff();
  }

  if (Module1::CancelList) CleanUp();
}

BuildListThread::LibraryFile BuildListThread::ChooseLibraryFile() {
  LibraryFile choice;
  if (!Module1::iPodFound && !MobileDevice::connected && !Module1::MobileDeviceFound) {
    Module1::FindiPod();
    // A device the search has just listed is read in this run: its own
    // request for a load was dropped while this one is under way.
    if (Module1::lookingForiPods) return choice;
    if (!Module1::iPodFound && !MobileDevice::connected && !Module1::MobileDeviceFound) return choice;
  }

  // The kind of library is this load's: a flag left from an earlier device
  // would send a Photo Database to the iOS reader and fetches astray.
  if (MobileDevice::connected) {
    if (MobileDevice::databaseReady) {
      auto temporary = fw::SpecialFolder::TemporaryOrThrow();
      auto sqlCopy = temporary->Child("PhotoData");
      sqlCopy = sqlCopy ? sqlCopy->Child("Photos.sqlite") : nullptr;
      MobileDevice::PhotoLibraryIsSQL = sqlCopy && sqlCopy->Exists();
      choice.file = MobileDevice::PhotoLibraryIsSQL ? ChildOf(ChildOf(temporary, "PhotoData"), "Photos.sqlite")
                                                    : ChildOf(temporary, "Photo Database");
    }
  } else if (Module1::MobileDeviceFound) {
    MobileDevice::PhotoLibraryIsSQL = false;
    if (DeviceToolHasPhotoDatabase()) choice.file = ChildOf(fw::SpecialFolder::TemporaryOrThrow(), "Photo Database");
  } else {
    MobileDevice::PhotoLibraryIsSQL = false;
    if (!HasChosenDeviceRow()) return choice;
    // The chosen row's volume, found again by its mount point: its index
    // may have shifted since it was listed.
    auto volume = Module1::ChosenVolume();
    if (!volume) {
      choice.volumeLeft = true;
      return choice;
    }
    // The device being read, for the thumbnail stage and the preparation.
    Module1::currentiPodPath = volume->NativePath();
    const int index = Module1::VolumeIndexOf(volume->NativePath());
    if (index >= 0) Module1::currentiPod = index;
    choice.file = PhotoPath::DatabaseFile(*volume);
    choice.refused = !choice.file;
  }
  return choice;
}

void BuildListThread::ReadLibrary(const LibraryFile& library) {
  // An iOS device connected through the bridge is told in its library's own
  // words, never in an iPod's.
  const bool iOS = MobileDevice::connected;
  std::string problem;
  if (library.volumeLeft)
    problem = kiPodLeft();
  else if (!library.file && !library.refused)
    problem = iOS ? kNoiOSLibrary() : kNoPhotos();
  else if (!library.file || !library.file->Exists())
    problem = iOS ? kNoiOSLibrary() : kNoPhotoDatabase();
  if (!problem.empty()) {
    Message(problem);
    Module1::CancelList = true;
    return;
  }

  if (!MobileDevice::connected) Module1::ForceManualMode();

  Module1::totalImages = 0;
  Module1::totalAlbums = 0;
  ResetView();

  MakeSplitters();

  SetMaximum(0);
  SetStage("Locating iPod...");
  SetPart("");
  ProgressWindowMain::ShowWithinMainWindow();

  ReadPhotoDatabase(*library.file);
}

void BuildListThread::ResetView() {
  MainWindow& w = MainWindow::Instance();
  w.previewCanvasXorgin = 0;
  w.previewCanvasYorgin = 0;
  w.ScrollBar1.SetValue(0);
  w.scrollPosition = 0;
  w.oldScrollPosition = 0;
}

void BuildListThread::HandOff() {
  if (!Module1::CancelList) PopulateAlbums();
  if (!Module1::CancelList) PopulatePreviewSizePopup();
  if (!Module1::CancelList) WriteStatusLine();
  CloseSheet();
}

void BuildListThread::WriteStatusLine() {
  MainWindow::Instance().ConnectionStatic.SetText(std::to_string(Module1::totalImages) + " photos && " +
                                                  std::to_string(Module1::totalAlbums) + " albums loaded");
}

void BuildListThread::CloseSheet() {
  if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
}

void BuildListThread::MakeSplitters() { reader_.MakeSplitters(); }

void BuildListThread::ReadPhotoDatabase(const fw::FolderItem& file) {
  try {
    reader_.ReadPhotoDatabase(file);
  } catch (const std::bad_alloc&) {
    Message(ThumbnailLoader::kNotEnoughMemory());
    Module1::CancelList = true;
  }
}

void BuildListThread::SQLBuildList(const fw::FolderItem* file) {
  SetMaximum(0);
  SetStage("Locating iOS Device...");
  SetPart("");
  ProgressWindowMain::ShowWithinMainWindow();
  // The scroll positions of the library before are none of this one's.
  ResetView();
  // The album order lies in the same copied folder.
  fw::Ref<fw::FolderItem> order;
  if (auto temporary = fw::SpecialFolder::Temporary())
    if (auto photoData = temporary->Child("PhotoData")) order = photoData->Child("assetsAlbumOrder");
  try {
    sqlReader_.Read(file, order.get());
  } catch (const std::bad_alloc&) {
    Message(ThumbnailLoader::kNotEnoughMemory());
    Module1::CancelList = true;
  }
}

void BuildListThread::SQLCreateThumbPics() { thumbnails_.SQLCreateThumbPics(); }

std::string BuildListThread::SeperateUUIDFields(const std::string& s) {
  return SQLPhotoLibraryReader::SeperateUUIDFields(s);
}

std::vector<std::string> BuildListThread::varArrayToStringArray(const std::vector<PlistValue>& values) {
  return sqlReader_.varArrayToStringArray(values);
}

std::vector<int32_t> BuildListThread::varArrayToIntArray(const std::vector<PlistValue>& values) {
  return sqlReader_.varArrayToIntArray(values);
}

void BuildListThread::CreateThumPics() { thumbnails_.CreateThumPics(); }

void BuildListThread::DeleteThumbFiles() { thumbnails_.DeleteThumbFiles(); }

void BuildListThread::PopulateAlbums() {
  try {
    if (Module1::CancelList) return;
    // The album shown before may not exist in this library.
    const int64_t albums = std::min<int64_t>(Module1::totalAlbums, Module1::aAlbumInfo.Count());
    if (Module1::currentAlbum < 0 || Module1::currentAlbum >= albums) Module1::currentAlbum = 0;
    if (albums < 1) {
      // No album: nothing to check and no photo to preview.
      Module1::currentAlbumPosition = 0;
      Module1::currentPreview = 0;
      Module1::previewPic = nullptr;
      return;
    }
    const int32_t album = Module1::currentAlbum;
    const int32_t n = Module1::aAlbumInfo(album);
    for (int32_t i = 0; i < n; ++i) {
      if (Module1::CancelList) return;
      // Bounds are read again after every yield.
      if (!Module1::tables.HasSelectionEntry(album, i)) break;
      Module1::isSelected(album, i) = true;
      Yield();
    }
    if (Module1::CancelList) return;

    Module1::currentAlbumPosition = 0;
    Module1::currentPreview = Module1::aAlbumImages.ValueOr(album, 0);
    if (album <= Module1::aAlbumSelected.UBound()) Module1::aAlbumSelected(album) = 1;
    MainWindow& w = MainWindow::Instance();
    // A picture of the library before is no preview of this one.
    w.SetPreviewPicture(nullptr, -1);
    w.DrawPreview(Module1::currentPreview);
    w.ScrollBar1.SetPageStep(PageStepFor(w.AlbumCanvas.Height(), Module1::thumbSpacing));
  } catch (const fw::NilObjectException&) {
    Message("NilObject in PopulateAlbums");
  } catch (const fw::OutOfBoundsException&) {
    Message("OutOfBounds in PopulateAlbums");
  }
}

void BuildListThread::PopulatePreviewSizePopup() {
  try {
    fw::PopupMenu& menu = MainWindow::Instance().PreviewSizePopup;
    menu.DeleteAllRows();
    // Photo 0 tells which versions the library stores.
    if (Module1::totalImages >= 1) {
      if (!Module1::tables.OriginalFile(0).empty()) menu.AddRow("Full Resolution");
      if (Module1::aVideoInfo.ValueOr(0, 2) != 0) menu.AddRow("TV output");
      const int32_t screenFormat = Module1::aFullScrInfo.ValueOr(0, 0);
      if (screenFormat == 4005 || screenFormat == 4006 || screenFormat == 4035 || MobileDevice::PhotoLibraryIsSQL)
        menu.AddRow("High Resolution");
      else if (Module1::aFullScrInfo.ValueOr(0, 2) >= 46464)
        menu.AddRow("iPod Screen");
    }
    // Choosing the row draws the preview at that version.
    if (menu.ListCount() > 0) menu.SetListIndex(0);
  } catch (const fw::NilObjectException&) {
    Message("NilObject in PopulatePreviewSizePop");
  } catch (const fw::OutOfBoundsException&) {
    Message("OutOfBounds in PopulatePreviewSizePop");
  }
}

void BuildListThread::FinishUp() {
  try {
    MainWindow& w = MainWindow::Instance();
    w.AlbumCanvas.Refresh();
    w.PreviewCanvas.Refresh();
    w.AlbumListCanvas.Refresh();
    w.PhotoInfoCanvas.Refresh();
  } catch (const fw::NilObjectException&) {
    Message("NilObject in Build New List FinishUp");
  } catch (const fw::OutOfBoundsException&) {
    Message("OutOfBounds in Build New List FinishUP");
  }
}

void BuildListThread::CleanUp() {
  try {
    Module1::totalImages = 0;
    // No count may outlive the emptied table.
    Module1::totalAlbums = 0;
    Module1::currentPreview = 0;
    Module1::currentAlbum = 0;
    Module1::currentAlbumPosition = 0;
    Module1::previewPic = nullptr;
    Module1::DimensionImageArrays(-1);
    Module1::DimensionAlbumArrays(-1, -1);
  } catch (const fw::NilObjectException&) {
    Message("NilObject in CleanUp");
  } catch (const fw::OutOfBoundsException&) {
    Message("OutOfBounds in CleanUp");
  }
}

void BuildListThread::SetStage(const std::string& text) { ProgressWindowMain::Instance().StatusText1.SetText(text); }

void BuildListThread::SetPart(const std::string& text) { ProgressWindowMain::Instance().StatusText2.SetText(text); }

void BuildListThread::SetMaximum(int maximum) { ProgressWindowMain::Instance().ProgressBar1.SetMaximum(maximum); }

void BuildListThread::SetValue(int value) { ProgressWindowMain::Instance().ProgressBar1.SetValue(value); }

void BuildListThread::Step(int value) { ProgressWindowMain::Instance().MoveBar(value); }

void BuildListThread::Message(const std::string& text) { fw::MsgBox(text); }

void BuildListThread::Yield() { fw::Thread::YieldPoint(); }

void BuildListThread::FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) {
  if (MobileDevice::connected) {
    if (MobileDevice::getFile(devicePath, local)) return;
    // A thumbnail file refused for room is told once a load.
    if (!MobileDevice::LastCopyRefusal().empty() && !refusalTold_) {
      refusalTold_ = true;
      Message(MobileDevice::LastCopyRefusal());
    }
    return;
  }
  if (!Module1::MobileDeviceFound) return;
  // The device tool: it is asked and answers as an event, so the event loop
  // runs while we wait. Its own time limits end a wait it cannot answer.
  const fw::Ref<iPhoneShell> shell = Module1::ipSHL;
  if (!shell) throw fw::NilObjectException("no device-tool shell");
  shell->getfile(devicePath, local, kThumbnailFileLimit);
  // A failed copy leaves local missing (the tool puts a file in place only
  // when it is whole), so the next photo of the file asks again.
  while (shell->waitingForFile && !Module1::CancelList && !fw::Runtime::Ending()) fw::Thread::Sleep(10);
  // As over the bridge, a thumbnail file refused for room is told once a load.
  if (!shell->LastCopyRefusal().empty() && !refusalTold_) {
    refusalTold_ = true;
    Message(shell->LastCopyRefusal());
  }
}

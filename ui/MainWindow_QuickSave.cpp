// Quick Save: the previewed photo into one file the user names. The
// disk-mode iPod's original is copied as it is; otherwise the TV-output,
// screen or high-resolution version (the size menu choosing between the
// last two) is saved as a JPEG file, or for an iOS photo library the
// device's own photo file is copied.

#include "export/ExportNames.h"
#include "export/ExportedPhotoFile.h"
#include "export/StoredVersionFetch.h"
#include "framework/core/CaseBlind.h"
#include "framework/widgets/FileDialogs.h"
#include "framework/widgets/MsgBox.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "ui/CopyThread.h"
#include "ui/MainWindow.h"

namespace {

const char* const kNotDeleted = "Previous file can not be deleted.";

// The write failed; an old file of that name is still there as it was.
void ReportFailure(bool existed, const std::string& error) {
  fw::MsgBox(existed ? std::string(kNotDeleted) : "The photo could not be saved: " + error + ".");
}

}  // namespace

void MainWindow::QuickSaveButton_Action() {
  if (Module1::totalImages <= 0) return;
  const int32_t p = Module1::currentPreview;
  if (p < 0 || p >= Module1::totalImages || p > Module1::aImageName.UBound()) return;
  if (StoredVersionFetch::Busy() || CopyThread::Running()) {
    fw::MsgBox(CopyThread::kBusy());
    return;
  }

  StoredVersionFetch fetch;
  // The original, when it is on the volume: nothing else is tried then.
  if (const std::string stored = Module1::tables.OriginalFile(p); !stored.empty()) {
    auto original = fetch.DiskModeFile(stored);
    if (original && original->Exists()) {
      auto chosen = fw::GetSaveFolderItem("JPEGimage", original->Name());
      if (!chosen) return;
      const bool existed = chosen->Exists();
      std::string error;
      if (!ExportedPhotoFile::CopyBytes(*original, *chosen, p, error)) {
        ReportFailure(existed, error);
        return;
      }
      if (Module1::useDigiDate) ExportedPhotoFile::DateStamp(*chosen, p, true);
      return;
    }
  }

  const bool menuHighResolution = fw::SameCaseBlind(PreviewSizePopup.Text(), StoredVersionFetch::kHighResolution);
  StoredVersionKind kind = StoredVersionKind::None;
  if (Module1::aVideoInfo.ValueOr(p, 2) > 0)
    kind = StoredVersionKind::TVOutput;
  else if (Module1::aFullScrInfo.ValueOr(p, 2) >= 46464 && !menuHighResolution)
    kind = StoredVersionKind::Screen;
  else if (Module1::aFullScrInfo.ValueOr(p, 0) != 0 && menuHighResolution)
    kind = StoredVersionKind::HighResolution;
  if (kind == StoredVersionKind::None) return;

  FetchedVersion fetched = fetch.Fetch(p, kind);
  if (kind == StoredVersionKind::Screen)
    fetched.picture = ExportedPhotoFile::PaddingCrop(fetched.picture, Module1::aFullScrInfo.ValueOr(p, 3),
                                                     Module1::aFullScrInfo.ValueOr(p, 4), Module1::aFullScrInfo.ValueOr(p, 5),
                                                     Module1::aFullScrInfo.ValueOr(p, 6));
  if (kind == StoredVersionKind::HighResolution && fetched.outcome != FetchOutcome::NotFetched) {
    // The pane shows what was fetched when it is next painted.
    SetPreviewPicture(fetched.picture, p);
  }
  if (fetched.timedOut) {
    fw::MsgBox("The device did not answer in time, so the photo was not saved.");
    return;
  }
  // The missing-file picture shows that the file could not be had; it is
  // not saved in the photo's place.
  if (fetched.placeholder) {
    fw::MsgBox("The photo's file could not be read from the device, so it was not saved.");
    return;
  }
  // An iOS library's photo file is saved as it is, whether or not it opens
  // as a picture here.
  const bool fileToCopy = MobileDevice::PhotoLibraryIsSQL && fetched.file;
  if (!fileToCopy && (fetched.outcome != FetchOutcome::Picture || !fetched.picture)) return;

  // The device's name may hold "/": the dialog is offered it as one file name.
  auto chosen = fw::GetSaveFolderItem("", ExportNames::OneComponent(Module1::aImageName(p) + ".jpg"));
  if (!chosen) return;
  const bool existed = chosen->Exists();
  std::string error;
  if (MobileDevice::PhotoLibraryIsSQL) {
    if (!fetched.file) return;
    if (!ExportedPhotoFile::CopyBytes(fetched.file->Item(), *chosen, p, error)) {
      ReportFailure(existed, error);
      return;
    }
  } else if (!ExportedPhotoFile::WriteJPEG(*fetched.picture, *chosen, Module1::jpegQualityValue, p, error)) {
    fw::MsgBox(error);
    return;
  }
  ExportedPhotoFile::DateStamp(*chosen, p, Module1::useDigiDate);
}

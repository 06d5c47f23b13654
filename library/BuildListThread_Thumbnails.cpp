// The thumbnail stage of a Photo Database library: every photo's thumbnail
// slot, a run of 16-bit pixels in an .ithmb file, becomes a 50 x 41 picture.
#include <vector>

#include "device/MobileDevice.h"
#include "framework/Exceptions.h"
#include "framework/MsgBox.h"
#include "library/BuildListThread.h"
#include "library/Module1.h"
#include "library/ProgressWindowMain.h"
#include "library/ThumbnailFileCache.h"
#include "library/ThumbnailSizeTable.h"

namespace {

bool EndsWithIthmb(const std::string& name) {
  static const char kSuffix[] = ".ithmb";
  if (name.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    char c = name[name.size() - 6 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

std::string LastSlashField(const std::string& s) {
  size_t at = s.rfind('/');
  return at == std::string::npos ? s : s.substr(at + 1);
}

}  // namespace

void BuildListThread::DeleteThumbFiles() {
  fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary();
  if (!temp) throw fw::NilObjectException("no temporary folder");
  // Every name is collected before the first deletion, so the deletions
  // never disturb the walk over the folder.
  std::vector<fw::Ref<fw::FolderItem>> doomed;
  if (temp->Exists()) {
    const int count = temp->Count();
    for (int k = 1; k <= count; ++k) {
      fw::Ref<fw::FolderItem> entry = temp->Item(k);
      if (entry && !entry->Directory() && EndsWithIthmb(entry->Name())) doomed.push_back(entry);
      YieldStep();
    }
  }
  for (auto& f : doomed) {
    if (f->Exists()) f->Delete();
    YieldStep();
  }
}

void BuildListThread::CreateThumPics() {
  std::vector<fw::Ref<fw::FolderItem>> localCopies;
  try {
    ProgressWindowMain& sheet = ProgressWindowMain::Instance();
    sheet.ProgressBar1.SetValue(0);
    sheet.ProgressBar1.SetMaximum(Module1::totalImages);
    sheet.StatusText1.SetText("Loading Thumbnails...");
    sheet.StatusText2.SetText("Part 3 of 3");

    DeleteThumbFiles();

    {
      ThumbnailFileCache files;
      const std::string total = std::to_string(Module1::totalImages);
      for (int32_t i = 0; i < Module1::totalImages; ++i) {
        if (Module1::CancelList) {
          // The photos not reached share one plain placeholder.
          fw::Ref<fw::Picture> placeholder = ThumbnailSizeTable::BlackPicture();
          for (int32_t j = i; j < Module1::totalImages; ++j) {
            Module1::aThumbnails(j) = placeholder;
            YieldStep();
          }
          break;
        }

        fw::Ref<fw::FolderItem> file;
        const std::string& stored = Module1::aThumbFile(i);
        if (MobileDevice::connected || Module1::MobileDeviceFound) {
          // A copy from the device in the temporary folder, named after the file.
          fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::Temporary();
          if (!temp) throw fw::NilObjectException("no temporary folder");
          fw::Ref<fw::FolderItem> local = temp->Child(LastSlashField(stored));
          if (local) {
            if (!local->Exists()) {
              sheet.StatusText1.SetText("Fetching Thumbnail File...   ");
              FetchDeviceFile("/Photos" + stored, *local);
            }
            localCopies.push_back(local);
            file = local;
          }
        } else {
          file = files.DiskModeFile(Module1::currentiPod, stored);
        }

        sheet.MoveBar(i + 1);
        if (i % 20 == 0) sheet.StatusText1.SetText("Loading Thumbnails...   " + std::to_string(i + 1) + " of " + total);

        if (!Module1::loadThumbnails) {
          // Photo 0's picture still gives the thumbnail column its cell width.
          if (i >= 1) break;
          Module1::aThumbnails(0) = ThumbnailSizeTable::BlackPicture();
        } else if (file && files.Exists(*file)) {
          const int32_t byteSize = Module1::aThumbInfo(i, 2);
          const int64_t needed = ThumbnailSizeTable::BytesNeeded(byteSize);
          // A size the table does not draw is not read at all: its length
          // comes from the device and may be anything.
          if (needed > 0) {
            std::string_view slot = files.Read(*file, Module1::aThumbInfo(i, 1), byteSize);
            if (static_cast<int64_t>(slot.size()) < needed)
              throw fw::OutOfBoundsException("thumbnail slot of photo " + std::to_string(i) + " ends past its file");
            if (fw::Ref<fw::Picture> pic = ThumbnailSizeTable::Build(slot, byteSize))
              Module1::aThumbnails(i) = std::move(pic);
          }
        }
        YieldStep();
      }
    }

    while (!localCopies.empty()) {
      fw::Ref<fw::FolderItem> f = localCopies.back();
      localCopies.pop_back();
      if (f->Exists()) f->Delete();
      YieldStep();
    }
    Module1::CancelList = false;
  } catch (const fw::NilObjectException&) {
    fw::MsgBox("NilObject in CreateThumbPics");
  } catch (const fw::OutOfBoundsException&) {
    fw::MsgBox("OutOfBounds in CreateThumbPics");
  }
}

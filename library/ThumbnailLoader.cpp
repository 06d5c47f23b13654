#include "library/ThumbnailLoader.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include "framework/core/CaseBlind.h"
#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/ThumbnailFileCache.h"
#include "library/ThumbnailSizeTable.h"

namespace {

std::string LastSlashField(const std::string& s) {
  size_t at = s.rfind('/');
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The root folder of the disk-mode iPod being read: by its mount point, held
// since the search (volume indices shift as volumes come and go), else by
// its volume index. A missing volume raises NilObjectException.
std::string DiskModeVolumeRoot() {
  if (!Module1::currentiPodPath.empty()) return Module1::currentiPodPath;
  fw::Ref<fw::FolderItem> root = fw::Volume(Module1::currentiPod);
  if (!root) throw fw::NilObjectException("no volume " + std::to_string(Module1::currentiPod));
  return root->NativePath();
}

// The first failure of a bad slot, told once when the stage is over.
struct SlotFailures {
  std::string message;
  void Note(const char* text) {
    if (message.empty()) message = text;
  }
};

}  // namespace

ThumbnailLoader::ThumbnailLoader(ProgressSink& sink, DeviceFileSource* files, const StoredFormatTable& formats,
                                 LibraryTables& tables)
    : sink_(sink), files_(files), formats_(formats), tables_(tables) {}

const ThumbnailLoader::Stage& ThumbnailLoader::PhotoDatabaseStage() {
  static const Stage stage{kUsedByCreateThumPics, "Loading Thumbnails...", "Fetching Thumbnail File...   ", "/Photos",
                           true, false};
  return stage;
}

const ThumbnailLoader::Stage& ThumbnailLoader::PhotosSqliteStage() {
  // The first text names the fetch already; the device path is used as it is.
  static const Stage stage{kUsedBySQLCreateThumbPics, "Fetching Thumbnail File...  This can take a minute...", nullptr,
                           "", false, true};
  return stage;
}

void ThumbnailLoader::DeleteThumbFiles() {
  fw::Ref<fw::FolderItem> temp = fw::SpecialFolder::TemporaryOrThrow();
  // Every name is collected before the first deletion, so the deletions
  // never disturb the walk over the folder.
  std::vector<fw::Ref<fw::FolderItem>> doomed;
  if (temp->Exists()) {
    const int count = temp->Count();
    for (int k = 1; k <= count; ++k) {
      fw::Ref<fw::FolderItem> entry = temp->Item(k);
      if (entry && !entry->Directory() && fw::EndsWithCaseBlind(entry->Name(), ".ithmb")) doomed.push_back(entry);
      sink_.Yield();
    }
  }
  for (auto& f : doomed) {
    if (f->Exists()) f->Delete();
    sink_.Yield();
  }
}

void ThumbnailLoader::Run(const Stage& stage) {
  std::vector<fw::Ref<fw::FolderItem>> localCopies;
  // A thumbnail per photo at most, and the one of the photos whose slot is bad.
  ThumbnailSizeTable::ExpectThumbnails(Module1::loadThumbnails ? tables_.totalImages + 1 : 1);
  struct NoMoreExpected {
    ~NoMoreExpected() { ThumbnailSizeTable::ExpectThumbnails(0); }
  } noMoreExpected;
  try {
    sink_.SetValue(0);
    sink_.SetMaximum(tables_.totalImages);
    sink_.SetStage(stage.firstText);
    sink_.SetPart("Part 3 of 3");

    // Only a device's copies live in the temporary folder: a disk-mode load
    // reads the iPod where it is and leaves that folder alone.
    const bool fromDevice = MobileDevice::connected || Module1::MobileDeviceFound;
    if (fromDevice) DeleteThumbFiles();

    SlotFailures failures;
    std::string missingFile;
    int32_t missing = 0;
    fw::Ref<fw::Picture> filled;  // the one picture of the photos whose slot is bad
    int32_t lastSize = 0, lastId = 0;
    fw::Ref<fw::FolderItem> temp;  // looked up once a photo needs it
    std::string volumeRoot;        // likewise
    // The local copies by file name, each listed once for the deletion at the
    // end (the photos that name one copy share it), and the last one used.
    struct LocalCopy {
      fw::Ref<fw::FolderItem> item;
      bool present;  // known to be there
    };
    std::map<std::string, LocalCopy> copies;
    LocalCopy* lastCopy = nullptr;
    std::string lastCopyPath;
    const StoredFormat* lastFormat = ThumbnailSizeTable::Find(0, 0, formats_, stage.user);
    {
      ThumbnailFileCache files;
      const std::string total = std::to_string(tables_.totalImages);
      for (int32_t i = 0; i < tables_.totalImages; ++i) {
        if (Module1::CancelList) {
          // The photos not reached share one plain placeholder.
          fw::Ref<fw::Picture> placeholder = ThumbnailSizeTable::BlackPicture();
          for (int32_t j = i; j < tables_.totalImages; ++j) {
            tables_.aThumbnails(j) = placeholder;
            sink_.Yield();
          }
          break;
        }

        fw::Ref<fw::FolderItem> file;
        const std::string& stored = tables_.aThumbFile(i);
        const bool copied = MobileDevice::connected || Module1::MobileDeviceFound;
        if (copied) {
          // A copy from the device in the temporary folder, named after the
          // file: looked up once for all the photos that name it, and, once
          // it is there, not looked for again.
          if (!temp) temp = fw::SpecialFolder::TemporaryOrThrow();
          if (!lastCopy || stored != lastCopyPath) {
            const std::string name = LastSlashField(stored);
            auto it = copies.find(name);
            if (it == copies.end()) {
              it = copies.emplace(name, LocalCopy{temp->Child(name), false}).first;
              if (it->second.item) localCopies.push_back(it->second.item);
            }
            lastCopy = &it->second;
            lastCopyPath = stored;
          }
          if (lastCopy->item) {
            if (!lastCopy->present && !lastCopy->item->Exists()) {
              if (stage.fetchText) sink_.SetStage(stage.fetchText);
              if (files_) files_->FetchDeviceFile(stage.devicePrefix + stored, *lastCopy->item);
              // A failed fetch is tried again by the next photo that needs it.
              lastCopy->present = lastCopy->item->Exists();
            } else {
              lastCopy->present = true;
            }
            file = lastCopy->item;
          }
        } else if (stage.diskMode) {
          if (volumeRoot.empty()) volumeRoot = DiskModeVolumeRoot();
          file = files.DiskModeFile(volumeRoot, stored);
        }

        sink_.Step(i + 1);
        if (i % 20 == 0) sink_.SetStage("Loading Thumbnails...   " + std::to_string(i + 1) + " of " + total);

        if (!Module1::loadThumbnails) {
          // Photo 0's picture still gives the thumbnail column its cell width.
          if (i >= 1) break;
          tables_.aThumbnails(0) = ThumbnailSizeTable::BlackPicture();
        } else if (file && files.Exists(*file)) {
          const int32_t byteSize = tables_.aThumbInfo(i, 2), formatId = tables_.aThumbInfo(i, 0);
          // A library stores its thumbnails in one or two formats.
          if (byteSize != lastSize || formatId != lastId) {
            lastSize = byteSize;
            lastId = formatId;
            lastFormat = ThumbnailSizeTable::Find(byteSize, formatId, formats_, stage.user);
          }
          // A size the table does not draw is not read at all: its length
          // comes from the device and may be anything.
          if (lastFormat) {
            const int64_t needed = lastFormat->BytesNeeded();
            try {
              const int32_t at = tables_.aThumbInfo(i, 1);
              const int64_t offset =
                  stage.unsignedOffsets
                      ? int64_t{static_cast<uint32_t>(at)} + (int64_t{tables_.aThumbOffsetHigh.ValueOr(i)} << 32)
                      : int64_t{at};
              std::string_view slot = files.Read(*file, offset, byteSize);
              if (static_cast<int64_t>(slot.size()) < needed)
                throw fw::OutOfBoundsException("thumbnail slot of photo " + std::to_string(i) + " ends past its file");
              if (fw::Ref<fw::Picture> pic = ThumbnailSizeTable::Build(slot, *lastFormat))
                tables_.aThumbnails(i) = std::move(pic);
            } catch (const fw::NilObjectException&) {
              failures.Note("NilObject in CreateThumbPics");
              if (!filled) filled = ThumbnailSizeTable::BlackPicture();
              tables_.aThumbnails(i) = filled;
            } catch (const fw::OutOfBoundsException&) {
              failures.Note("OutOfBounds in CreateThumbPics");
              if (!filled) filled = ThumbnailSizeTable::BlackPicture();
              tables_.aThumbnails(i) = filled;
            }
          }
        } else if (stage.diskMode && !copied && !stored.empty() &&
                   ThumbnailSizeTable::BytesNeeded(tables_.aThumbInfo(i, 2), tables_.aThumbInfo(i, 0), formats_,
                                                   stage.user)) {
          // A failed fetch from a device is silent; a file missing on the iPod is told.
          if (missing++ == 0) missingFile = stored.substr(std::min(stored.size(), stored.find_first_not_of('/')));
        }
        sink_.Yield();
      }
      if (files.PhotosFolderRefused()) {
        sink_.Message(kPhotosFolderRefused());
      } else if (!failures.message.empty()) {
        sink_.Message(failures.message);
      }
      if (missing > 0 && !files.PhotosFolderRefused()) sink_.Message(kMissingThumbnails(missingFile, missing));
    }

    while (!localCopies.empty()) {
      fw::Ref<fw::FolderItem> f = localCopies.back();
      localCopies.pop_back();
      if (f->Exists()) f->Delete();
      sink_.Yield();
    }
    Module1::CancelList = false;
  } catch (const fw::TemporaryRefusedException&) {
    // A temporary folder that is not ours is told once, in words.
    const std::string why = fw::SpecialFolder::TemporaryRefusal();
    if (!why.empty()) sink_.Message(why);
  } catch (const fw::NilObjectException&) {
    sink_.Message("NilObject in CreateThumbPics");
  } catch (const fw::OutOfBoundsException&) {
    sink_.Message("OutOfBounds in CreateThumbPics");
  } catch (const std::bad_alloc&) {
    sink_.Message(kNotEnoughMemory());
    Module1::CancelList = true;
  }
}

std::string ThumbnailLoader::kMissingThumbnails(const std::string& file, int32_t photos) {
  return "Kestrova Photo could not use the thumbnail file \"" + file +
         "\" (it is missing, unreadable, or a link leading outside the iPod), so " + std::to_string(photos) +
         (photos == 1 ? " photo is shown with a blank picture in place of its thumbnail."
                      : " photos are shown with a blank picture in place of their thumbnails.");
}

std::string ThumbnailLoader::kPhotosFolderRefused() {
  return "This iPod's Photos folder is a link that leads outside the iPod, so no thumbnails were read from it.";
}

std::string ThumbnailLoader::kNotEnoughMemory() {
  return "There is not enough memory to load this photo library.";
}

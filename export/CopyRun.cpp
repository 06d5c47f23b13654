/*
 * Walks the selected albums, saves each checked photo and keeps a tally of what became of it.
 * CopyAll names the target and hands it to saveImage, which picks one version and passes it on to
 * SaveOriginal or SavePicture. Those two share one order: choose a name, test the folder, test for
 * an old file, write, then claim the name. Results go through Written, whose counts and first
 * error Summary later turns into text. The claimed names and folder verdicts last as long as the
 * object, so one CopyRun serves one run.
 */
#include "export/CopyRun.h"

#include <vector>

#include "export/ExportNames.h"
#include "export/ExportedPhotoFile.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Thread.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"

namespace {

// The library keeps high-resolution photo files: photo 0's screen format
// says so, or it is an iOS photo library.
bool HighResolutionLibrary() {
  const int32_t format = Module1::aFullScrInfo.ValueOr(0, 0);
  return format == 4005 || format == 4006 || format == 4035 || MobileDevice::PhotoLibraryIsSQL;
}

// The caller's words bring their own leading blank: 1 gives "1 photo was", while 0 and 2 take the
// plural.
std::string Photos(int32_t n, const char* singular, const char* plural) {
  return std::to_string(n) + (n == 1 ? singular : plural);
}

}  // namespace

CopyRun::CopyRun(fw::Ref<fw::FolderItem> destination, CopyRunSink* sink)
    : destination_(std::move(destination)), sink_(sink) {}

// Cancelling does not break out of the loops: the remaining turns fail the CancelList test and
// save nothing. The limits are read anew on each turn, as other threads may run at the yield
// points; total is only passed on to the sink.
void CopyRun::CopyAll(int32_t total) {
  for (int32_t album = 0; album <= Module1::totalAlbums - 1; ++album) {
    if (!Module1::CancelList && Module1::aAlbumSelected(album) >= 1) {
      for (int32_t position = 0; position <= Module1::aAlbumInfo(album) - 1; ++position) {
        if (!Module1::CancelList && Module1::isSelected(album, position)) {
          // Asked for only at a checked position, so an album with nothing checked gets no folder
          // made for it.
          auto folder = ExportNames::CreateEnclosingFolderStructure(destination_, album);
          if (!folder) throw fw::NilObjectException("no folder for album " + std::to_string(album));
          const int32_t photo = Module1::aAlbumImages(album, position);
          // The extension goes on before ReplaceChars, so shortening counts it and keeps it: a
          // 300-byte name is cut to at most 251 bytes plus ".jpg".
          auto file = folder->Child(ExportNames::ReplaceChars(Module1::aImageName(photo) + ".jpg"));
          ++counter_;
          if (sink_) sink_->PhotoStarted(counter_, total);
          if (file) saveImage(photo, file, folder);
        }
        // Unchecked positions yield too, so a long album with few checks does not hold up the
        // other threads.
        fw::Thread::YieldPoint();
      }
    }
    fw::Thread::YieldPoint();
  }
}

// file and dest serve different branches: an original goes into dest under its own file name, the
// other versions go to file's name in file's parent folder.
SaveOutcome CopyRun::saveImage(int32_t photo, const fw::Ref<fw::FolderItem>& file,
                               const fw::Ref<fw::FolderItem>& dest) {
  if (!file || !dest) return Written(SaveOutcome::WriteFailed, "no folder to write into");
  if (photo < 0 || photo >= Module1::totalImages) throw fw::OutOfBoundsException("photo " + std::to_string(photo));

  // The original, when it is on the volume; a missing one lets the others decide.
  const std::string& original = Module1::aFullResFile(photo);
  if (!original.empty()) {
    auto source = fetch_.DiskModeFile(original);
    // Final once the original exists: if its copy fails, no smaller version is tried in its place.
    if (source && source->Exists()) return SaveOriginal(photo, *source, *dest);
  }

  FetchedVersion fetched;
  // Column 2 is the stored length. The records alone choose the version, and a failed fetch does
  // not move on to the next kind.
  if (Module1::aVideoInfo.ValueOr(photo, 2) > 0) {
    fetched = fetch_.Fetch(photo, StoredVersionKind::TVOutput);
  } else if (HighResolutionLibrary()) {
    fetched = fetch_.Fetch(photo, StoredVersionKind::HighResolution);
  } else if (Module1::aFullScrInfo.ValueOr(photo, 2) > 46463) {
    // A length of 46464 comes here; 46463 falls to the last branch and counts as NoVersion.
    fetched = fetch_.Fetch(photo, StoredVersionKind::Screen);
    // Columns 3 to 6 are top padding, left padding, height and width: 0, 40, 480, 720 keeps a
    // rectangle 680 wide and 480 high, starting at 40. A nil picture comes back nil and is caught
    // below.
    fetched.picture = ExportedPhotoFile::PaddingCrop(
        fetched.picture, Module1::aFullScrInfo.ValueOr(photo, 3), Module1::aFullScrInfo.ValueOr(photo, 4),
        Module1::aFullScrInfo.ValueOr(photo, 5), Module1::aFullScrInfo.ValueOr(photo, 6));
  } else {
    return Written(SaveOutcome::NoVersion, "");
  }
  // A fetch the Cancel button broke off is no fault of the photo's.
  if (Module1::CancelList && fetched.outcome != FetchOutcome::Picture) return Written(SaveOutcome::Cancelled, "");
  // The missing-file picture stands for a photo that could not be had: it is
  // never saved in the photo's place. An iOS library's photo file is copied
  // as it is, whether or not it opens as a picture here.
  const bool fileToCopy = MobileDevice::PhotoLibraryIsSQL && fetched.file && !fetched.placeholder;
  // The outcome alone is not enough: a high-resolution fetch reports Picture even for a
  // placeholder or a file that did not open. A cancel during such a fetch can therefore pass the
  // test above, which is why CancelList is asked again here.
  if (!fileToCopy && (fetched.outcome != FetchOutcome::Picture || !fetched.picture || fetched.placeholder))
    return Written(Module1::CancelList ? SaveOutcome::Cancelled : SaveOutcome::NotRead, "");
  return SavePicture(photo, fetched, *file);
}

SaveOutcome CopyRun::SaveOriginal(int32_t photo, const fw::FolderItem& source, const fw::FolderItem& dest) {
  std::string name = ExportNames::ReplaceChars(source.Name());
  SaveOutcome claimed = SaveOutcome::Written;
  // This guards against names of this run, TargetIsFree against files on the disk. With
  // CopyOverOrig on, the latter lets everything through, and a second photo of the same name would
  // replace the first.
  if (!ChooseName(photo, dest, name, claimed)) return Written(claimed, "");
  auto target = dest.Child(name);
  if (!target || !Inside(dest)) return Written(SaveOutcome::OutsideFolder, "");
  if (!ExportedPhotoFile::TargetIsFree(*target)) return Written(SaveOutcome::FileWasThere, "");
  std::string error;
  if (!ExportedPhotoFile::CopyBytes(source, *target, photo, error)) return Written(SaveOutcome::WriteFailed, error);
  // Claimed only after success, so a failed or skipped photo leaves the name open to later ones.
  Claim(photo, dest, name);
  // An original keeps the date the copy gives it unless the digitized date is asked for.
  if (Module1::useDigiDate) ExportedPhotoFile::DateStamp(*target, photo, true);
  return Written(claimed, "");
}

SaveOutcome CopyRun::SavePicture(int32_t photo, const FetchedVersion& fetched, const fw::FolderItem& file) {
  auto folder = file.Parent();
  if (!folder) return Written(SaveOutcome::WriteFailed, "no folder to write into");
  std::string name = file.Name();
  SaveOutcome claimed = SaveOutcome::Written;
  if (!ChooseName(photo, *folder, name, claimed)) return Written(claimed, "");
  auto target = folder->Child(name);
  if (!target || !Inside(*folder)) return Written(SaveOutcome::OutsideFolder, "");
  if (!ExportedPhotoFile::TargetIsFree(*target)) return Written(SaveOutcome::FileWasThere, "");

  std::string error;
  bool written;
  if (MobileDevice::PhotoLibraryIsSQL) {
    // An iOS library's photo file is written as the device keeps it.
    if (!fetched.file) return Written(SaveOutcome::NotRead, "");
    written = ExportedPhotoFile::CopyBytes(fetched.file->Item(), *target, photo, error);
  } else {
    // The picture is used without a test; saveImage has turned away a missing one for this branch.
    written = ExportedPhotoFile::WriteJPEG(*fetched.picture, *target, Module1::jpegQualityValue, photo, error);
  }
  if (!written) return Written(SaveOutcome::WriteFailed, error);
  Claim(photo, *folder, name);
  // Unlike an original, this file is dated under either setting: useDigiDate only picks the
  // column.
  ExportedPhotoFile::DateStamp(*target, photo, Module1::useDigiDate);
  return Written(claimed, "");
}

// Say photo 7 was written as "IMG_1.jpg". Photo 9 asking for that name gets "IMG_1 2.jpg"; asking
// again in the same folder, it passes 7's claim, meets its own at n = 2 and ends as
// AlreadyWritten. On false, name is left unchanged.
bool CopyRun::ChooseName(int32_t photo, const fw::FolderItem& folder, std::string& name, SaveOutcome& outcome) {
  const std::string base = name;
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? base : ExportNames::NumberedName(base, n);
    // The key must be built exactly as in Claim. With the folder in it, equal names in two album
    // folders do not clash.
    const auto at = claimed_.find(fw::FoldedCase(folder.NativePath() + "/" + candidate));
    if (at == claimed_.end()) {
      name = candidate;
      outcome = n == 1 ? SaveOutcome::Written : SaveOutcome::WrittenNumbered;
      return true;
    }
    if (at->second == photo) {
      outcome = SaveOutcome::AlreadyWritten;
      return false;
    }
  }
}

void CopyRun::Claim(int32_t photo, const fw::FolderItem& folder, const std::string& name) {
  claimed_.emplace(fw::FoldedCase(folder.NativePath() + "/" + name), photo);
}

bool CopyRun::Inside(const fw::FolderItem& folder) {
  // Every name made here is one entry of its folder, so a target lies inside
  // the chosen folder when its folder does (a link standing under the
  // target's name is replaced, never written through).
  if (!destination_) return false;
  // Real paths are compared because the chosen folder may itself be reached through a link. An
  // empty result refuses the target and is looked up again next time.
  if (destinationReal_.empty()) destinationReal_ = destination_->RealPath();
  if (destinationReal_.empty()) return false;
  const std::string& path = folder.NativePath();
  auto at = folderInside_.find(path);
  if (at == folderInside_.end()) {
    const std::string real = folder.RealPath();
    const bool inside = real == destinationReal_ || PhotoPath::StaysInsideReal(folder, destinationReal_);
    at = folderInside_.emplace(path, inside).first;
  }
  return at->second;
}

// Tallies failures and skips as well as written photos. Only the first non-empty reason is kept.
SaveOutcome CopyRun::Written(SaveOutcome outcome, const std::string& error) {
  ++counts_[outcome];
  if (!error.empty() && firstError_.empty()) firstError_ = error;
  return outcome;
}

int32_t CopyRun::Count(SaveOutcome outcome) const {
  auto at = counts_.find(outcome);
  return at == counts_.end() ? 0 : at->second;
}

// Written, AlreadyWritten and Cancelled add no line, so a run with nothing else returns "". The
// numbers count saveImage calls: a photo skipped in two albums counts twice.
std::string CopyRun::Summary() const {
  std::vector<std::string> lines;
  if (int32_t n = Count(SaveOutcome::FileWasThere))
    lines.push_back(Photos(n, " photo was", " photos were") +
                    " skipped: a file of the same name was already there, and the settings keep such files.");
  if (int32_t n = Count(SaveOutcome::NotRead))
    lines.push_back(Photos(n, " photo was", " photos were") + " skipped: they could not be read from the device.");
  if (int32_t n = Count(SaveOutcome::NoVersion))
    lines.push_back(Photos(n, " photo was", " photos were") +
                    " skipped: the device keeps no version of them that can be saved.");
  if (int32_t n = Count(SaveOutcome::OutsideFolder))
    lines.push_back(Photos(n, " photo was", " photos were") +
                    " skipped: their album's folder leads outside the chosen folder.");
  // The count covers all failures, but the reason quoted is the first one's.
  if (int32_t n = Count(SaveOutcome::WriteFailed))
    lines.push_back(Photos(n, " photo", " photos") + " could not be written (" + firstError_ + ").");
  if (int32_t n = Count(SaveOutcome::WrittenNumbered))
    lines.push_back(Photos(n, " photo was", " photos were") +
                    " saved under a numbered name: another photo of this copy had the same name.");
  if (lines.empty()) return "";
  std::string text = "Not every photo was copied as it was named:";
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

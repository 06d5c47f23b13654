#pragma once
// The work of one copy run: every checked photo of every selected album
// written into the chosen folder, one call of saveImage per checked
// position, and what became of each photo. The copy thread shows the checks,
// the sheet and the summary; this side reports each photo through the sink
// and runs without a window.
//
// Each photo takes the best version it has: the disk-mode iPod's
// full-resolution original, copied byte for byte; else the TV-output
// version; else, in a high-resolution library, the high-resolution file
// (copied byte for byte for an iOS photo library); else the screen version.
// A photo whose version cannot be read is skipped and counted, never written
// as a placeholder; two photos that would get one name do not overwrite each
// other (the later gets a numbered name); no target leaves the chosen folder.
#include <cstdint>
#include <map>
#include <string>

#include "export/StoredVersionFetch.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"

class CopyRunSink {
 public:
  virtual ~CopyRunSink() = default;
  // Photo counter of total is about to be saved.
  virtual void PhotoStarted(int32_t counter, int32_t total) = 0;
};

// What one saveImage came to.
enum class SaveOutcome {
  Written,         // under the name it asked for
  WrittenNumbered, // under a numbered name: an earlier photo of the run had its name
  AlreadyWritten,  // this photo was written to this very name earlier in the run
  FileWasThere,    // a file of that name is there and CopyOverOrig is off
  NoVersion,       // the photo has no version this run writes
  NotRead,         // its version could not be read from the device
  WriteFailed,     // the file could not be written; the old one, if any, stays
  OutsideFolder,   // the target would lie outside the chosen folder
  Cancelled,       // the run was cancelled while the photo was being read
};

class CopyRun {
 public:
  explicit CopyRun(fw::Ref<fw::FolderItem> destination, CopyRunSink* sink = nullptr);

  // The loops over albums and positions, total being the checked photos
  // counted before; ends early, between photos, once CancelList is set.
  // An album folder that makes no item raises NilObjectException, a table
  // that shrank under the loop OutOfBoundsException.
  void CopyAll(int32_t total);

  // Writes photo into dest, file being its JPEG-named target there.
  SaveOutcome saveImage(int32_t photo, const fw::Ref<fw::FolderItem>& file, const fw::Ref<fw::FolderItem>& dest);

  int32_t Count(SaveOutcome outcome) const;
  // Photos handled so far (the sheet's counter).
  int32_t Counter() const { return counter_; }
  // What the user should hear about the run: the photos that were skipped
  // or renamed and why; "" when every photo was written under its own name.
  std::string Summary() const;

 private:
  SaveOutcome Written(SaveOutcome outcome, const std::string& error);
  SaveOutcome SaveOriginal(int32_t photo, const fw::FolderItem& source, const fw::FolderItem& dest);
  SaveOutcome SavePicture(int32_t photo, const FetchedVersion& fetched, const fw::FolderItem& target);
  // The name this photo's file takes in folder: name itself, or a numbered
  // one when another photo of the run was written under name there. False
  // (and AlreadyWritten in outcome) when this photo was written there already.
  bool ChooseName(int32_t photo, const fw::FolderItem& folder, std::string& name, SaveOutcome& outcome);
  // Records that photo was written as name in folder.
  void Claim(int32_t photo, const fw::FolderItem& folder, const std::string& name);
  // folder is the chosen folder or lies inside it (worked out once per folder).
  bool Inside(const fw::FolderItem& folder);

  fw::Ref<fw::FolderItem> destination_;
  std::string destinationReal_;
  std::map<std::string, bool> folderInside_;
  CopyRunSink* sink_;
  StoredVersionFetch fetch_{"Kva_Temp_Buffer_Copy_Item"};
  int32_t counter_ = 0;
  std::map<SaveOutcome, int32_t> counts_;
  // Names written in this run, folded to lower case (the destination may not
  // tell case apart), with the photo written under each.
  std::map<std::string, int32_t> claimed_;
  std::string firstError_;
};

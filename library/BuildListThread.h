#pragma once
// The photo-library loader: a cooperative thread that reads the current
// device's library into the photo and album tables of Module1, builds the
// thumbnails and reports its stages in ProgressWindowMain.
//
// The Photo Database reader is split into the stages the run calls in turn:
// MakeSplitters, ReadImageRecords (image records with their stored versions
// and paths), ReadAlbumRecords, then CreateThumPics. Bad bytes never make a
// stage read outside the file: counts and lengths are checked against what is
// there, and a record that does not fit ends its walk.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/FolderItem.h"
#include "framework/SplitMBS.h"
#include "framework/Thread.h"
#include "library/PhotoIdIndex.h"
#include "library/RecordCursor.h"

class BuildListThread : public fw::Thread {
 public:
  BuildListThread();
  ~BuildListThread() override;

  // --- Photo Database ---------------------------------------------------------
  // New splitters for the sections, the image records and the album records.
  void MakeSplitters();
  // Reads the whole file and its image records into the photo table. False
  // when the reading ends before the image records (not a database, no image
  // list, no photos), so that no album is read. A file that cannot be opened
  // raises NilObjectException; more image records than the image list counts
  // raise OutOfBoundsException.
  bool ReadImageRecords(const fw::FolderItem& file);
  // The same for the file's bytes, already read.
  bool ReadImageRecordBytes(std::string bytes);
  // The album list of the file read by ReadImageRecords; nothing when
  // CancelList is set. More album records than the list counts, or an album
  // holding more photos than the library, raise OutOfBoundsException.
  void ReadAlbumRecords();
  // ReadImageRecords and then, unless cancelled, ReadAlbumRecords.
  void ReadPhotoDatabase(const fw::FolderItem& file);

  // --- Thumbnails ----------------------------------------------------------------
  // Builds Module1.aThumbnails from each photo's thumbnail slot. Catches its
  // own missing-object and out-of-bounds failures and reports them.
  void CreateThumPics();
  // Deletes the .ithmb files of the user's temporary folder.
  void DeleteThumbFiles();

  // --- Helpers -----------------------------------------------------------------------
  // name without its last "." and what follows it.
  static std::string RemoveExtension(std::string_view name);
  // Screen versions of 614400 bytes pass through here; there is nothing to copy.
  void CopyPhotoFiles(const std::string& path);

  // The text shown when the image list counts no photos.
  static std::string kNoImagesInLibrary(const std::string& language = "");

 protected:
  void Event_Run() override;
  // Every yield of the stages goes through here: once per record, child,
  // album item and photo.
  virtual void YieldStep();
  // Copies a file of an iOS device into local; a failed copy leaves local missing.
  virtual void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local);

 private:
  void ReadImageRecord(int32_t a, const RecordCursor& piece);
  void ReadImageVariant(int32_t a, const RecordCursor& piece, int64_t s, int32_t h);
  void ReadVariantPath(int32_t a, const RecordCursor& piece, int64_t mhni, int32_t byteSize, bool taken);
  void ReadFullResolution(int32_t a, const RecordCursor& piece, int64_t s, int32_t h);
  void ReadAlbum(int32_t a, const RecordCursor& piece, int32_t capacity);

  fw::SplitMBS sections_;  // the file split on "mhsd"
  fw::SplitMBS images_;    // the image section split on "mhii"
  fw::SplitMBS albums_;    // the album section split on "mhba"
  PhotoIdIndex ids_;
};

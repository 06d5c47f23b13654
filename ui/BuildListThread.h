#pragma once
// The photo-library loader thread: runs the readers of the current device's
// library (library/PhotoDatabaseReader, library/ThumbnailLoader) and shows
// what they tell in the progress sheet ProgressWindowMain and in message
// boxes. The sheet is looked up anew for every text, so a sheet closed while
// a reader yields is never written through a stale reference.
#include <string>

#include "framework/FolderItem.h"
#include "framework/Thread.h"
#include "library/DeviceFileSource.h"
#include "library/PhotoDatabaseReader.h"
#include "library/ProgressSink.h"
#include "library/ThumbnailLoader.h"

class BuildListThread : public fw::Thread, protected ProgressSink, protected DeviceFileSource {
 public:
  BuildListThread();
  ~BuildListThread() override;

  // The stages a load runs (the readers' RemoveExtension, kNoImagesInLibrary
  // and CopyPhotoFiles are PhotoDatabaseReader's).
  // --- Photo Database (PhotoDatabaseReader) ------------------------------------
  void MakeSplitters();
  // The image records and, unless cancelled, the albums. A load that runs out
  // of memory ends with a message and CancelList set, not with the program.
  void ReadPhotoDatabase(const fw::FolderItem& file);

  // --- Thumbnails (ThumbnailLoader) ------------------------------------------
  void CreateThumPics();
  void DeleteThumbFiles();

 protected:
  void Event_Run() override;

  // ProgressSink: the sheet's lines and bar, message boxes, yields.
  void SetStage(const std::string& text) override;
  void SetPart(const std::string& text) override;
  void SetMaximum(int maximum) override;
  void SetValue(int value) override;
  void Step(int value) override;
  void Message(const std::string& text) override;
  void Yield() override;

  // DeviceFileSource: copies a file of an iOS device into local; a failed
  // copy leaves local missing.
  void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) override;

 private:
  PhotoDatabaseReader reader_;
  ThumbnailLoader thumbnails_;
};

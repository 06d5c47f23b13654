#pragma once
// The photo-library loader thread: one run loads the current device's
// library (library/PhotoDatabaseReader or library/SQLPhotoLibraryReader, then
// library/ThumbnailLoader) and hands it to the main window, showing what the
// readers tell in the progress sheet ProgressWindowMain and in message boxes.
// The sheet is looked up anew for every text, so a sheet closed while a
// reader yields is never written through a stale reference.
//
// Every way out of a run, a caught failure included, closes the sheet,
// clears BuildThreadRunning and CancelList, repaints the main window and
// tells it the load has ended.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "library/DeviceFileSource.h"
#include "library/PhotoDatabaseReader.h"
#include "library/ProgressSink.h"
#include "library/SQLPhotoLibraryReader.h"
#include "library/ThumbnailLoader.h"
#include "library/xmlDictionary.h"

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

  // --- Photos.sqlite (SQLPhotoLibraryReader) -------------------------------------
  // Shows the sheet for an iOS library and reads it, with the album order
  // copied beside it; file may be nil. A library that is missing or cannot
  // be read is said so and cancels the load, which then empties the tables.
  void SQLBuildList(const fw::FolderItem* file);
  // The thumbnails of an iOS library, from its device's 120x120.ithmb.
  void SQLCreateThumbPics();
  // The reader's helpers.
  static std::string SeperateUUIDFields(const std::string& s);
  std::vector<std::string> varArrayToStringArray(const std::vector<PlistValue>& values);
  std::vector<int32_t> varArrayToIntArray(const std::vector<PlistValue>& values);

  // --- Thumbnails (ThumbnailLoader) ------------------------------------------
  void CreateThumPics();
  void DeleteThumbFiles();

  // --- Hand-off to the main window ------------------------------------------------
  // Checks every photo of the current album, previews its first photo and sets
  // the thumbnail column's page step; nothing when cancelled.
  void PopulateAlbums();
  // The preview-size menu's rows for the versions photo 0 has; row 0 chosen.
  void PopulatePreviewSizePopup();
  // Repaints the thumbnail column, preview, album list and information panel.
  void FinishUp();
  // Empties the loaded library (after a cancelled load).
  void CleanUp();

  // The texts the run shows of its own.
  static std::string kNoPhotos();
  static std::string kNoPhotoDatabase();
  static std::string kiPodLeft();
  // The largest thumbnail file the device tool is asked for (250 MiB).
  static constexpr int32_t kThumbnailFileLimit = 262144000;
  // An iOS device's library that did not come: why its copy was refused,
  // else that it was not copied.
  static std::string kNoiOSLibrary();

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

  // DeviceFileSource: copies a file of an iOS device into local, over the
  // bridge or through the device tool (waiting for its answer while the
  // event loop runs, until CancelList); a failed copy leaves local missing.
  void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) override;

 private:
  struct LibraryFile;
  // The run from its first step to the clean-up of a cancelled load.
  void Load();
  static LibraryFile ChooseLibraryFile();
  // The file checks, the device preparation and the reading of a Photo
  // Database; a file that cannot be read is said so and cancels the load.
  void ReadLibrary(const LibraryFile& library);
  // The album hand-off, the size menu and the status line, unless cancelled;
  // then the sheet is closed.
  void HandOff();
  // The preview's origin and the thumbnail column's scroll back at the top.
  static void ResetView();
  void WriteStatusLine();
  static void CloseSheet();
  // Runs step, reporting any failure that leaves it in one message box;
  // false when one did.
  template <class F>
  bool Guarded(F step);

  bool refusalTold_ = false;
  PhotoDatabaseReader reader_;
  SQLPhotoLibraryReader sqlReader_;
  ThumbnailLoader thumbnails_;
};

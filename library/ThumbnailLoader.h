#pragma once
// The thumbnail stages of both kinds of library, one loop: every photo's
// thumbnail slot in its .ithmb file becomes a 50 x 41 picture in the
// aThumbnails of the tables it is given (the program's own, Module1's, unless
// told otherwise). A disk-mode iPod's files are read where they are and
// nothing else is touched; an iOS device's files are copied into the
// temporary folder first (through a DeviceFileSource) and deleted at the
// end. A Photo Database library (CreateThumPics) and a Photos.sqlite one
// (SQLCreateThumbPics) differ only in what a Stage says. It tells its stage,
// bar and messages through a ProgressSink and never touches a window.
//
// One bad slot (before or past the end of its file, a file that cannot be
// read) costs only that photo: it gets the plain filled picture, the failure
// is told once, and the stage goes on. Photos left without a thumbnail
// because their file is missing or refused are told once at the end.
#include <cstdint>
#include <string>

#include "imaging/StoredFormatTable.h"
#include "library/DeviceFileSource.h"
#include "library/LibraryTables.h"
#include "library/Module1.h"
#include "library/ProgressSink.h"

class ThumbnailLoader {
 public:
  // files may be nil: no device can be reached, and fetches leave their copies missing.
  ThumbnailLoader(ProgressSink& sink, DeviceFileSource* files,
                  const StoredFormatTable& formats = StoredFormatTable::Standard(),
                  LibraryTables& tables = Module1::tables);

  // What the two stages differ in.
  struct Stage {
    uint32_t user;             // the builder's rows of the table (a FormatUser bit)
    const char* firstText;     // the stage line until the first photo's count
    const char* fetchText;     // the stage line before each fetch; nullptr: none
    const char* devicePrefix;  // put before a stored path to name the device file
    // Without a device the files lie below the disk-mode volume's Photos
    // folder; else there is none to read (an iOS library lives on its device).
    bool diskMode;
    // Column 1 of aThumbInfo holds an offset's low 32 bits, read unsigned,
    // and aThumbOffsetHigh its high ones.
    bool unsignedOffsets;
  };
  static const Stage& PhotoDatabaseStage();
  static const Stage& PhotosSqliteStage();

  // Builds the tables' aThumbnails. Catches its own missing-object and
  // out-of-bounds failures and reports them; ends with CancelList False.
  void Run(const Stage& stage);
  // The stage of a Photo Database library and of a Photos.sqlite one.
  void CreateThumPics() { Run(PhotoDatabaseStage()); }
  void SQLCreateThumbPics() { Run(PhotosSqliteStage()); }
  // Deletes the .ithmb files of the user's temporary folder (the copies of
  // an iOS device's files). A missing temporary folder raises NilObjectException.
  void DeleteThumbFiles();

  // The texts of the stage's own messages.
  static std::string kMissingThumbnails(const std::string& file, int32_t photos);
  static std::string kPhotosFolderRefused();
  static std::string kNotEnoughMemory();

 private:
  ProgressSink& sink_;
  DeviceFileSource* files_;
  const StoredFormatTable& formats_;
  LibraryTables& tables_;
};

#pragma once
// The thumbnail stage of a Photo Database library: every photo's thumbnail
// slot in its .ithmb file becomes a 50 x 41 picture in Module1.aThumbnails.
// A disk-mode iPod's files are read where they are and nothing else is
// touched; an iOS device's files are copied into the temporary folder first
// (through a DeviceFileSource) and deleted at the end. It tells its stage,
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
#include "library/ProgressSink.h"

class ThumbnailLoader {
 public:
  // files may be nil: no device can be reached, and fetches leave their copies missing.
  ThumbnailLoader(ProgressSink& sink, DeviceFileSource* files,
                  const StoredFormatTable& formats = StoredFormatTable::Standard());

  // Builds Module1.aThumbnails. Catches its own missing-object and
  // out-of-bounds failures and reports them; ends with CancelList False.
  void CreateThumPics();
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
};

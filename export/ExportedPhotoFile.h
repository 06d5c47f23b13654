#pragma once
// The files an export writes for one photo: a JPEG file encoded from a
// decoded picture, or a byte-for-byte copy of a photo file the device keeps
// whole. Nothing the user already has is lost on the way: a new file is
// written under a temporary name beside its target ("NeedToRename_" and the
// photo number) and renamed over the target only once it is complete, so a
// failed encode, copy or write leaves the old file as it was and no partial
// file behind.
#include <cstdint>
#include <string>

#include "framework/core/Date.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"

class ExportedPhotoFile {
 public:
  // target may be written: nothing is there, or CopyOverOrig lets a file of
  // that name be replaced.
  static bool TargetIsFree(const fw::FolderItem& target);

  // A baseline JPEG of picture at quality (JFIF density unit 1) as target.
  // False, with the reason in error and target untouched, on failure.
  static bool WriteJPEG(const fw::Picture& picture, const fw::FolderItem& target, int32_t quality, int32_t photo,
                        std::string& error);
  // The bytes of source as target, the same way.
  static bool CopyBytes(const fw::FolderItem& source, const fw::FolderItem& target, int32_t photo,
                        std::string& error);

  // The rectangle left hPad, top vPad, width - hPad wide, height - vPad high
  // of a screen picture when a padding is above 0 (clipped to the picture),
  // else the picture itself; record columns 3 to 6 of the photo.
  static fw::Ref<fw::Picture> PaddingCrop(const fw::Ref<fw::Picture>& picture, int32_t vPad, int32_t hPad,
                                          int32_t height, int32_t width);

  // The photo's date: column 3 of aImageInfo when digitized, else column 2,
  // unsigned seconds since 1904.
  static fw::Date PhotoDate(int32_t photo, bool digitized);
  // Dates target (its modification time: Linux keeps no settable creation date).
  static void DateStamp(const fw::FolderItem& target, int32_t photo, bool digitized);
};

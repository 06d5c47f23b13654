#pragma once
// Names and folders of exported photos. Photo and album names come from the
// device: whatever the settings say, a name made here is one entry of its
// folder (never empty, ".", ".." or holding "/" or NUL) and fits the file
// system's name limit, so no name can lead out of the folder the user chose.
#include <cstdint>
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"

class ExportNames {
 public:
  // The longest name, in bytes, that the file systems we write to take.
  static constexpr size_t kMaxNameBytes = 255;

  // A name made usable on the destination disk: a leading and a trailing
  // "." or blank become "_"; with ChangeCharsForPC the characters other
  // systems refuse become "_" and a reserved device name ("con", "lpt1" ...)
  // gets "_" appended. Then OneComponent.
  static std::string ReplaceChars(const std::string& name);

  // name as one folder entry: "/" and NUL become "_", an empty, "." or ".."
  // name becomes "_", and a name longer than kMaxNameBytes is shortened
  // between characters, its extension kept.
  static std::string OneComponent(const std::string& name);

  // name with " n" put before its extension ("IMG_1.jpg", 2 gives
  // "IMG_1 2.jpg"), shortened as OneComponent does.
  static std::string NumberedName(const std::string& name, int n);

  // The folder that album's photos go into inside destination: its own
  // subfolder, named by ReplaceChars and made when missing, while
  // CopyDestFolderType is 1 and album is an album of the table; otherwise
  // destination itself. An item of that name that is already there is
  // returned as it is, folder or not; nil only when destination is nil.
  static fw::Ref<fw::FolderItem> CreateEnclosingFolderStructure(const fw::Ref<fw::FolderItem>& destination,
                                                                int32_t album);
};

#pragma once
// Paths stored in a Photo Database name files below the device's "Photos"
// folder. They come from the device and are not trusted: they are split into
// components and walked one component at a time, and a path with an empty,
// "." or ".." component, a NUL, or one that ends up outside the Photos folder
// (through a link, say) gives no file at all.
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/core/Object.h"

class PhotoPath {
 public:
  // The "Photos" folder of a volume's root, nil when it leads (through a
  // link) outside the volume. It need not exist.
  static fw::Ref<fw::FolderItem> PhotosFolder(const fw::FolderItem& volume);
  // The "Photo Database" in that folder, nil when either leads outside the volume.
  static fw::Ref<fw::FolderItem> DatabaseFile(const fw::FolderItem& volume);

  // A name that can only mean one entry of a folder.
  static bool IsSafeComponent(const std::string& name);

  // The components of stored split at separator, without the one leading
  // separator the stored forms begin with; false when any is refused.
  static bool Components(const std::string& stored, char separator, std::vector<std::string>& out);

  // A thumbnail path ("/" + folder + "/" + file): the file named by field 3
  // in the folder named by field 2 below photos; nil when refused.
  static fw::Ref<fw::FolderItem> ThumbnailFile(const fw::FolderItem& photos, const std::string& stored);

  // Any stored path, its components separated by separator (":" for the
  // device's own form, "/" for a converted one); nil when refused.
  static fw::Ref<fw::FolderItem> Resolve(const fw::FolderItem& photos, const std::string& stored, char separator);

  // True when item, with every link resolved, still lies inside folder.
  // An item that does not exist yet is judged by its nearest existing parent.
  static bool StaysInside(const fw::FolderItem& item, const fw::FolderItem& folder);
  // The same against a folder whose RealPath() the caller holds already.
  static bool StaysInsideReal(const fw::FolderItem& item, const std::string& folderRealPath);

  // Resolve for a caller that resolves many paths below one Photos folder:
  // photosRealPath is photos.RealPath(), worked out once.
  static fw::Ref<fw::FolderItem> Resolve(const fw::FolderItem& photos, const std::string& photosRealPath,
                                         const std::string& stored, char separator);
};

#pragma once
// A file or folder by path. Child() gives an item even when nothing exists
// there, so callers can test Exists(); Item(i) is 1-based.
// A symbolic link is an item of its own: Directory() is false for a link to a
// folder and Delete() removes the link, so a walk that deletes never leaves
// the tree it started in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Date.h"
#include "framework/core/Object.h"

namespace fw {

class BinaryStream;

class FolderItem {
 public:
  explicit FolderItem(std::string path);

  // The item named name inside this one; name is one path component and may
  // not hold "/" or be "." or ".." (that gives nil).
  Ref<FolderItem> Child(const std::string& name) const;
  Ref<FolderItem> Parent() const;
  // Entry i (1-based) of a folder's listing, sorted by name; nil outside 1..Count.
  Ref<FolderItem> Item(int index) const;
  int Count() const;

  bool Exists() const;     // something is there (a dangling link too)
  bool Directory() const;  // a real folder, not a link to one
  bool IsFile() const;     // a regular file, links followed
  bool IsLink() const;
  std::string Name() const;
  // The POSIX path.
  const std::string& NativePath() const { return path_; }
  // The canonical path with every link resolved; for an item that does not
  // exist yet, that of its nearest existing parent with the rest of the path
  // appended. Empty when nothing of it resolves, or when the part that does
  // not exist holds "." or ".." (it could not be made as written).
  std::string RealPath() const;
  int64_t Length() const;
  // The bytes this user may still write on the file system that holds the
  // item (its nearest existing folder when it does not exist yet); -1 when
  // that cannot be told.
  int64_t FreeSpace() const;

  // Deletes a file or an empty folder; false when it could not.
  bool Delete();
  bool CreateAsFolder();
  // Copies a regular file into the folder dest (or to the file dest), which
  // keeps the source's modification and access times; false on failure, also
  // when either side is not a regular file (a FIFO, a device).
  bool CopyFileTo(const FolderItem& dest) const;

  Date ModificationDate() const;
  bool SetModificationDate(const Date& d);

  // The last error of a file operation here (errno), 0 when none.
  int LastErrorCode() const { return lastError_; }

  // Whole file as bytes; throws NilObjectException when it cannot be read or
  // is not a regular file.
  std::string ReadAll() const;

 private:
  struct Listing;
  // The sorted entry names, read again whenever the folder may have changed.
  const Listing* CurrentListing() const;

  std::string path_;
  mutable int lastError_ = 0;
  mutable std::shared_ptr<const Listing> listing_;
};

// The user's folders and the program's own (see docs/ARCHITECTURE.md).
namespace SpecialFolder {
Ref<FolderItem> Preferences();    // $XDG_CONFIG_HOME, else ~/.config
// Private folder of this user, mode 0700. Our own folder with a wrong mode
// is set back to 0700; a folder that is not ours (another owner, a link,
// not a folder) is refused: nil. It lies in the runtime folder
// ($XDG_RUNTIME_DIR/kestrova-photo, else /tmp/kestrova-photo-<uid>), or, once
// MoveTemporaryToCache was called, in the user's cache folder.
Ref<FolderItem> Temporary();
// Temporary(), or TemporaryRefusedException when it is refused.
Ref<FolderItem> TemporaryOrThrow();
// The item name in Temporary(); nil when the folder is refused.
Ref<FolderItem> TemporaryChild(const std::string& name);
// The private folder in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache, then kestrova-photo), under the same rules; made when missing.
Ref<FolderItem> CacheTemporary();
// From now on Temporary() is the one in the cache folder (the runtime folder
// is short of room: it is often a small part of memory); false moves it back.
void MoveTemporaryToCache(bool inCache = true);
// Both places the private folder may be, the one in use first; each only
// when it is there and passes the rules (for clearing what is left in them).
std::vector<Ref<FolderItem>> TemporaryPlaces();
// Why Temporary() last refused its folder, in one sentence naming the path,
// for the user: given once, then "" until a different refusal (or the same
// one again after the folder was accepted); "" when nothing was refused.
std::string TemporaryRefusal();
Ref<FolderItem> ApplicationFolder();  // the folder of the executable
Ref<FolderItem> Resources();      // resources/ beside the executable
}

// Relative names are resolved in the folder that holds the application.
Ref<FolderItem> GetFolderItem(const std::string& path);

// Mounted volumes: 0 is "/", then removable mounts, then KESTROVA_VOLUMES.
int VolumeCount();
Ref<FolderItem> Volume(int index);
// The volume's display name (the last path component, "/" for the root).
std::string VolumeName(int index);
bool IsOnRemoteVolume(const FolderItem& item);

namespace internal {

// One line of /proc/self/mountinfo: where it is mounted, its file system type
// and what is mounted there (a block device, or a name for other kinds).
struct MountEntry {
  std::string mountPoint;
  std::string fsType;
  std::string source;
};
// The lines of a mountinfo text, in order; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// Whether a file system type is one reached over the network.
bool IsNetworkFileSystem(const std::string& fsType);

}  // namespace internal
}  // namespace fw

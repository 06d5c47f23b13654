// The user's folders and the program's own, and relative names.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "framework/core/System.h"

namespace fw {

namespace {

std::string HomeFolder() {
  std::string home = System::Setting("HOME");
  if (!home.empty() && home[0] == '/') return home;
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return std::string();
}

// mkdir -p; new folders get mode. True when path is a folder at the end.
bool MakeFolders(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
  if (::mkdir(path.c_str(), mode) == 0) return true;
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Our own folder with other bits set (someone's chmod, a umask that took the
// owner's) is put back to exactly 0700. fd is an O_PATH descriptor of it,
// which fchmod does not take; its /proc name reaches the same folder.
bool MakePrivate(int fd, const std::string& dir) {
  std::string byFd = "/proc/self/fd/" + std::to_string(fd);
  if (::chmod(byFd.c_str(), 0700) != 0) {
    // No /proc: open the folder itself, still without following a link.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    struct stat held, opened;
    bool same = ::fstat(fd, &held) == 0 && ::fstat(dfd, &opened) == 0 && held.st_dev == opened.st_dev &&
                held.st_ino == opened.st_ino;
    bool ok = same && ::fchmod(dfd, 0700) == 0;
    int err = same ? errno : EBUSY;
    ::close(dfd);
    if (!ok) {
      errno = err;
      return false;
    }
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if ((st.st_mode & 07777) != 0700) {
    errno = EPERM;
    return false;
  }
  return true;
}

// A refusal is told once: the same one again stays quiet until the folder
// was accepted in between.
std::mutex gRefusalMutex;
std::string gRefusalPending;
std::string gRefusalTold;

void Refuse(const std::string& reason) {
  std::lock_guard<std::mutex> lock(gRefusalMutex);
  if (reason != gRefusalTold) gRefusalPending = reason;
}

void Accepted() {
  std::lock_guard<std::mutex> lock(gRefusalMutex);
  gRefusalPending.clear();
  gRefusalTold.clear();
}

}  // namespace

namespace SpecialFolder {

Ref<FolderItem> Preferences() {
  std::string dir = System::Setting("XDG_CONFIG_HOME");
  // A relative value is to be ignored, as if unset.
  if (dir.empty() || dir[0] != '/') {
    std::string home = HomeFolder();
    if (home.empty()) return nullptr;
    dir = home + "/.config";
  }
  if (!MakeFolders(dir, 0700)) return nullptr;
  return std::make_shared<FolderItem>(dir);
}

namespace {

// Where the private folder lies in the runtime folder, and in the cache folder.
std::string RuntimePlace() {
  std::string runtime = System::Setting("XDG_RUNTIME_DIR");
  return (!runtime.empty() && runtime[0] == '/') ? runtime + "/kestrova-photo"
                                                 : "/tmp/kestrova-photo-" + std::to_string(::geteuid());
}

std::string CachePlace() {
  std::string cache = System::Setting("XDG_CACHE_HOME");
  // A relative value is to be ignored, as if unset.
  if (cache.empty() || cache[0] != '/') {
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    cache = home + "/.cache";
  }
  return cache + "/kestrova-photo";
}

std::atomic<bool> gInCache{false};

// The private folder dir: made when missing (when make), and refused when it
// is not ours to keep the working files in; the refusal is told (when tell).
Ref<FolderItem> PrivateFolder(const std::string& dir, bool make, bool tell) {
  const std::string quoted = "The temporary folder \"" + dir + "\"";
  auto refuse = [&](const std::string& reason) -> Ref<FolderItem> {
    if (tell) Refuse(reason);
    return nullptr;
  };
  if (dir.empty()) return refuse("There is no folder for the working files.");
  if (make) {
    const size_t slash = dir.rfind('/');
    // The cache folder above ours may not exist yet: it is made as the desktop makes it.
    if (slash != std::string::npos && slash > 0) MakeFolders(dir.substr(0, slash), 0700);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      int err = errno;
      return refuse(quoted + " could not be made (" + std::strerror(err) + "), so the working files have no place.");
    }
  }
  // Someone else's folder or a link planted under the fixed name would let
  // them read or swap the device copies we keep here. What is checked is the
  // folder held open, so it cannot be swapped between the check and the repair.
  struct stat st;
  int fd = ::open(dir.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (!make && err == ENOENT) return nullptr;
    return refuse(quoted + " could not be checked (" + std::strerror(err) +
                  "), so it is not used for the working files.");
  }
  std::string refusal;
  if (S_ISLNK(st.st_mode))
    refusal = quoted + " is a link to another place, so it is not used for the working files.";
  else if (!S_ISDIR(st.st_mode))
    refusal = quoted + " is not a folder, so it is not used for the working files.";
  else if (st.st_uid != ::geteuid())
    refusal = quoted + " belongs to another user, so it is not used for the working files.";
  else if ((st.st_mode & 07777) != 0700 && !MakePrivate(fd, dir)) {
    int err = errno;
    refusal = quoted + " could not be made private to you (" + std::strerror(err) +
              "), so it is not used for the working files.";
  }
  ::close(fd);
  if (!refusal.empty()) return refuse(refusal);
  if (tell) Accepted();
  return std::make_shared<FolderItem>(dir);
}

}  // namespace

Ref<FolderItem> Temporary() { return PrivateFolder(gInCache ? CachePlace() : RuntimePlace(), true, true); }

Ref<FolderItem> TemporaryOrThrow() {
  Ref<FolderItem> temporary = Temporary();
  if (!temporary) throw TemporaryRefusedException();
  return temporary;
}

Ref<FolderItem> TemporaryChild(const std::string& name) {
  Ref<FolderItem> temporary = Temporary();
  return temporary ? temporary->Child(name) : nullptr;
}

Ref<FolderItem> CacheTemporary() { return PrivateFolder(CachePlace(), true, false); }

void MoveTemporaryToCache(bool inCache) { gInCache = inCache; }

std::vector<Ref<FolderItem>> TemporaryPlaces() {
  std::vector<Ref<FolderItem>> places;
  if (auto inUse = Temporary()) places.push_back(inUse);
  const std::string other = gInCache ? RuntimePlace() : CachePlace();
  if (auto left = PrivateFolder(other, false, false)) places.push_back(left);
  return places;
}

std::string TemporaryRefusal() {
  std::lock_guard<std::mutex> lock(gRefusalMutex);
  std::string reason = std::move(gRefusalPending);
  gRefusalPending.clear();
  if (!reason.empty()) gRefusalTold = reason;
  return reason;
}

Ref<FolderItem> ApplicationFolder() {
  std::string dir = System::Setting("KESTROVA_APP_DIR");
  if (dir.empty()) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return nullptr;
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return nullptr;
    dir = slash == 0 ? "/" : exe.substr(0, slash);
  }
  return std::make_shared<FolderItem>(dir);
}

Ref<FolderItem> Resources() {
  auto app = ApplicationFolder();
  return app ? app->Child("resources") : nullptr;
}

}  // namespace SpecialFolder

Ref<FolderItem> GetFolderItem(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  if (path[0] == '/') return std::make_shared<FolderItem>(path);
  auto app = SpecialFolder::ApplicationFolder();
  if (!app) return nullptr;
  const std::string& base = app->NativePath();
  return std::make_shared<FolderItem>(base == "/" ? "/" + path : base + "/" + path);
}

}  // namespace fw

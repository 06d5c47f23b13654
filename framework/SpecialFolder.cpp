// The user's folders and the program's own, and relative names.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/System.h"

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

Ref<FolderItem> Temporary() {
  std::string runtime = System::Setting("XDG_RUNTIME_DIR");
  std::string dir = (!runtime.empty() && runtime[0] == '/')
                        ? runtime + "/kestrova-photo"
                        : "/tmp/kestrova-photo-" + std::to_string(::geteuid());
  bool made = ::mkdir(dir.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return nullptr;
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return nullptr;
  // Someone else's folder or a link planted under the fixed name would let
  // them read or swap the device copies we keep here.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return nullptr;
  if (made && (st.st_mode & 07777) != 0700) {
    // A strict umask may have taken bits of our own; put exactly 0700 back.
    if (::chmod(dir.c_str(), 0700) != 0 || ::lstat(dir.c_str(), &st) != 0) return nullptr;
  }
  if ((st.st_mode & 07777) != 0700) return nullptr;
  return std::make_shared<FolderItem>(dir);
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

// Mounted volumes from /proc/self/mountinfo plus the folders of
// KESTROVA_VOLUMES, and which of them are network file systems.
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/core/System.h"

namespace fw {

namespace internal {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) f.push_back(word);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (f.size() < 7) continue;
    size_t dash = 0;
    for (size_t i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash == 0 || dash + 1 >= f.size()) continue;
    std::string point = Unescape(f[4]);
    if (point.empty() || point[0] != '/') continue;
    entries.push_back({point, Unescape(f[dash + 1]), dash + 2 < f.size() ? Unescape(f[dash + 2]) : std::string()});
  }
  return entries;
}

bool IsNetworkFileSystem(const std::string& fsType) {
  static const char* const kNetwork[] = {
      "nfs",        "nfs4",       "cifs",          "smb3",          "smbfs",     "sshfs",   "fuse.sshfs",
      "afs",        "9p",         "ncpfs",         "coda",          "ceph",      "fuse.ceph", "glusterfs",
      "fuse.glusterfs", "lustre", "davfs",         "fuse.davfs2",   "fuse.rclone", "fuse.s3fs", "orangefs"};
  for (const char* t : kNetwork)
    if (fsType == t) return true;
  return false;
}

}  // namespace internal

namespace {

std::string WithoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::vector<internal::MountEntry> Mounts() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return internal::ParseMountInfo(text);
}

// True when path is folder or lies inside it, compared by whole components.
bool IsAtOrUnder(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

std::vector<std::string> SplitSetting(const std::string& name) {
  std::vector<std::string> out;
  std::string value = System::Setting(name);
  size_t start = 0;
  while (start <= value.size()) {
    size_t colon = value.find(':', start);
    if (colon == std::string::npos) colon = value.size();
    std::string part = value.substr(start, colon - start);
    if (!part.empty()) out.push_back(WithoutTrailingSlash(part));
    start = colon + 1;
  }
  return out;
}

// The real path of item, or of its nearest existing parent with the rest
// appended, so that items not yet created are placed on the right volume.
std::string Resolved(const std::string& path) {
  std::string head = path;
  std::string tail;
  for (;;) {
    if (char* real = ::realpath(head.empty() ? "/" : head.c_str(), nullptr)) {
      std::string r(real);
      ::free(real);
      if (tail.empty()) return r;
      return r == "/" ? "/" + tail : r + "/" + tail;
    }
    size_t slash = head.rfind('/');
    if (slash == std::string::npos) return path;
    std::string name = head.substr(slash + 1);
    tail = tail.empty() ? name : name + "/" + tail;
    head = head.substr(0, slash);
  }
}

std::vector<std::string> VolumePaths() {
  std::vector<std::string> paths{"/"};
  auto add = [&](const std::string& p) {
    for (const auto& q : paths)
      if (q == p) return;
    paths.push_back(p);
  };
  for (const auto& m : Mounts()) {
    const std::string& p = m.mountPoint;
    if (IsAtOrUnder(p, "/media") || IsAtOrUnder(p, "/run/media") || IsAtOrUnder(p, "/mnt")) add(p);
  }
  for (const auto& p : SplitSetting("KESTROVA_VOLUMES")) add(p);
  return paths;
}

}  // namespace

int VolumeCount() { return static_cast<int>(VolumePaths().size()); }

Ref<FolderItem> Volume(int index) {
  auto paths = VolumePaths();
  if (index < 0 || static_cast<size_t>(index) >= paths.size()) return nullptr;
  return std::make_shared<FolderItem>(paths[static_cast<size_t>(index)]);
}

std::string VolumeName(int index) {
  auto v = Volume(index);
  return v ? v->Name() : std::string();
}

bool IsOnRemoteVolume(const FolderItem& item) {
  const std::string& raw = item.NativePath();
  if (raw.empty()) return false;
  std::string path = Resolved(raw);
  for (const auto& folder : SplitSetting("KESTROVA_REMOTE_VOLUMES")) {
    if (IsAtOrUnder(raw, folder) || IsAtOrUnder(path, folder) || IsAtOrUnder(path, Resolved(folder)))
      return true;
  }
  // The mount that holds the path is the longest mount point above it; of
  // mounts stacked on one point the last one listed is the visible one.
  const auto mounts = Mounts();
  const internal::MountEntry* best = nullptr;
  for (const auto& m : mounts) {
    if (!IsAtOrUnder(path, m.mountPoint)) continue;
    if (!best || m.mountPoint.size() >= best->mountPoint.size()) best = &m;
  }
  return best && internal::IsNetworkFileSystem(best->fsType);
}

}  // namespace fw

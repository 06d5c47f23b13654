#include "framework/Unmount.h"

#include <stdlib.h>

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/QtBridge.h"

namespace fw {

namespace {

// udisks may have to wait for the device to flush its writes.
constexpr int kStartLimitMs = 5000;
constexpr int kFinishLimitMs = 120000;

std::string WithoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The canonical path, so that a link to a mount point finds it; "" when the
// path does not resolve.
std::string Canonical(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::string();
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string r(real);
  ::free(real);
  return r;
}

}  // namespace

namespace internal {

std::string MountSourceAt(const std::string& mountinfo, const std::string& mountPoint, bool& found) {
  found = false;
  std::string source;
  const std::string wanted = WithoutTrailingSlash(mountPoint);
  for (const MountEntry& e : ParseMountInfo(mountinfo)) {
    if (e.mountPoint != wanted || e.source.empty()) continue;
    // Of mounts stacked on one point the last one listed is the visible one.
    found = true;
    source = e.source;
  }
  return source;
}

}  // namespace internal

int UnmountVolumeAt(const std::string& mountPoint) {
  const std::string point = Canonical(mountPoint);
  if (point.empty()) return kNoSuchVolume;
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return kNoSuchVolume;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool found = false;
  const std::string device = internal::MountSourceAt(text, point, found);
  if (!found) return kNoSuchVolume;
  // udisks unmounts block devices only; a memory or kernel file system is
  // nothing a user ejects.
  if (device.rfind("/dev/", 0) != 0) return kUnmountIOError;

  QProcess udisks;
  udisks.setProcessChannelMode(QProcess::MergedChannels);
  udisks.start(QStringLiteral("udisksctl"),
               QStringList{QStringLiteral("unmount"), QStringLiteral("--no-user-interaction"),
                           QStringLiteral("-b"), internal::ToQ(device)});
  if (!udisks.waitForStarted(kStartLimitMs)) return kUnmountIOError;
  if (!udisks.waitForFinished(kFinishLimitMs)) {
    udisks.kill();
    udisks.waitForFinished(kStartLimitMs);
    return kUnmountIOError;
  }
  if (udisks.exitStatus() != QProcess::NormalExit) return kUnmountIOError;
  return udisks.exitCode();
}

}  // namespace fw

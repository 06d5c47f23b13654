#include "framework/core/Unmount.h"

#include <stdlib.h>

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/core/QtBridge_p.h"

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

namespace internal {

std::string UnmountServiceAnswer(int exitStatus, const std::string& output) {
  // Its message, on one line: udisks wraps the D-Bus error in a few lines.
  std::string text;
  bool blank = false;
  for (char c : output) {
    const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (space) {
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    text += c;
  }
  if (text.size() > 300) text = text.substr(0, 297) + "...";
  if (text.empty()) return "The unmount service (udisksctl) refused with status " + std::to_string(exitStatus) + ".";
  return "The unmount service (udisksctl) answered: " + text;
}

}  // namespace internal

int UnmountVolumeAt(const std::string& mountPoint, std::string* why) {
  auto refuse = [why](int code, const std::string& words) {
    if (why) *why = words;
    return code;
  };
  const std::string noDisk = "There is no mounted disk at " + (mountPoint.empty() ? std::string("that place") : mountPoint) + ".";
  const std::string point = Canonical(mountPoint);
  if (point.empty()) return refuse(kNoSuchVolume, noDisk);
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return refuse(kNoSuchVolume, "The list of mounted disks (/proc/self/mountinfo) cannot be read.");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool found = false;
  const std::string device = internal::MountSourceAt(text, point, found);
  if (!found) return refuse(kNoSuchVolume, noDisk);
  // udisks unmounts block devices only; a memory or kernel file system is
  // nothing a user ejects.
  if (device.rfind("/dev/", 0) != 0)
    return refuse(kUnmountIOError, "What is mounted at " + mountPoint + " (" + device + ") is no disk that can be ejected.");

  QProcess udisks;
  udisks.setProcessChannelMode(QProcess::MergedChannels);
  udisks.start(QStringLiteral("udisksctl"),
               QStringList{QStringLiteral("unmount"), QStringLiteral("--no-user-interaction"),
                           QStringLiteral("-b"), internal::ToQ(device)});
  if (!udisks.waitForStarted(kStartLimitMs))
    return refuse(kUnmountIOError, "The unmount service cannot be asked: udisksctl (of the udisks2 package) is not there.");
  if (!udisks.waitForFinished(kFinishLimitMs)) {
    udisks.kill();
    udisks.waitForFinished(kStartLimitMs);
    return refuse(kUnmountIOError, "The unmount service gave no answer within " + std::to_string(kFinishLimitMs / 1000) +
                                       " seconds.");
  }
  if (udisks.exitStatus() != QProcess::NormalExit)
    return refuse(kUnmountIOError, "The unmount service (udisksctl) stopped without an answer.");
  const int status = udisks.exitCode();
  if (status != 0 && why) *why = internal::UnmountServiceAnswer(status, internal::FromQ(QString::fromLocal8Bit(udisks.readAll())));
  return status;
}

}  // namespace fw

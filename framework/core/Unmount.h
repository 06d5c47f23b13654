#pragma once
// Unmounting a volume by its mount point, through udisks (udisksctl), which
// lets a desktop user unmount removable media without being root.
#include <string>

namespace fw {

// Result codes beside udisksctl's own exit status.
constexpr int kNoSuchVolume = -35;  // not a mount point (a folder volume, a path that left)
constexpr int kUnmountIOError = -36;  // no block device, or udisksctl missing or killed

// 0 when the volume at mountPoint was unmounted; otherwise kNoSuchVolume,
// kUnmountIOError or udisksctl's non-zero exit status, and why (when asked
// for) says in words what stopped it: no mounted disk at that place, or what
// the unmount service answered. Runs synchronously; a place that is no
// mount point is answered at once, without asking the service.
int UnmountVolumeAt(const std::string& mountPoint, std::string* why = nullptr);

namespace internal {
// The words for a refusal of udisksctl: its exit status and what it printed.
std::string UnmountServiceAnswer(int exitStatus, const std::string& output);

// What is mounted at mountPoint according to a mountinfo text, the last of
// mounts stacked there: a block device such as /dev/sdb1, or a name such as
// proc or tmpfs. found tells whether mountPoint is a mount point at all.
std::string MountSourceAt(const std::string& mountinfo, const std::string& mountPoint, bool& found);
}  // namespace internal

}  // namespace fw

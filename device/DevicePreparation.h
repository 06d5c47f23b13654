#pragma once
// Getting a disk-mode iPod ready to be read, stopping programs by name, and
// unmounting volumes.
#include <cstdint>
#include <string>
#include <vector>

namespace fw {
class FolderItem;
}

namespace Module1 {

// Before a load of a disk-mode iPod: reports an iPod shuffle through the
// device menu's notice, or asks whether to switch off iTunes photo sync and
// to switch on disk use, and writes the answers into the iPod's iTunesPrefs.
// Works on the device menu's chosen volume (ChosenVolume()); a volume that
// left, or an iTunesPrefs too short to hold both settings, ends it quietly.
void ForceManualMode();
// Sends SIGQUIT to every process of the user with this name.
void KillProcess(const std::string& name);
// The same for each of these names, in one look at the running processes.
void KillProcesses(const std::vector<std::string>& names);
// Starts that look on a thread of its own, for the next KillProcesses of
// the same names to signal what it finds.
void FindProcessesAhead(const std::vector<std::string>& names);

}  // namespace Module1

namespace UnmountVolume {

// Unmounts every mounted volume of this name (letter case ignored), highest
// volume index first; the result is the lowest-indexed one's code, 0 when no
// volume has the name.
int32_t FSUnmountVolume(const std::string& name);
// Unmounts the volume whose root folder this is; 0 on success. why, when
// given, receives in words what stopped a failed unmount.
int32_t FSUnmountVolume(const fw::FolderItem& volumeRoot, std::string* why = nullptr);
// Unmounts the volume mounted at mountPoint only (the chosen device, not
// every volume that shares its name); 0 on success, else why as above.
int32_t FSUnmountVolumeAt(const std::string& mountPoint, std::string* why = nullptr);

}  // namespace UnmountVolume

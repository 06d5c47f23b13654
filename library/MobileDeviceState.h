#pragma once
// The state of the bridge to iPhones and iPod touches (device/MobileDevice.h):
// what it knows of the connected device and of its last file read, and what
// the loader reads. It lives here, below the bridge, because the loader
// reads it; the bridge fills it in once it can reach a device, and until
// then no device is ever connected. The program has one, MobileDevice::state,
// whose members the MobileDevice names below are; a reset is an assignment
// of a fresh one.
#include <cstdint>
#include <string>

class MobileDeviceState {
 public:
  // An iOS device is connected, paired and its file service open.
  bool connected = false;
  // The device's library files have been copied into the temporary folder.
  bool databaseReady = false;
  // The copied library is a Photos.sqlite one; never set back.
  bool PhotoLibraryIsSQL = false;
  // Device messages go to the device log window while this is set.
  bool displayiPhoneBuffer = true;
  // Why the last copy from the device was refused (its size and the folder
  // without room for it); "" when none was. The library copy clears it first.
  std::string copyRefused;

  // Facts of the last file information read (reset before each read).
  double currFileBlocks = 0;
  double currFileSize = 0;
  std::string currFileType;
  // The device information.
  std::string ModelName;
  uint64_t FSTotalBytes = 0;
  uint64_t FSFreeBytes = 0;
  uint32_t FSBlockSize = 0;
};

namespace MobileDevice {

inline MobileDeviceState state;
inline bool& connected = state.connected;
inline bool& databaseReady = state.databaseReady;
inline bool& PhotoLibraryIsSQL = state.PhotoLibraryIsSQL;
inline bool& displayiPhoneBuffer = state.displayiPhoneBuffer;
inline std::string& copyRefused = state.copyRefused;
inline double& currFileBlocks = state.currFileBlocks;
inline double& currFileSize = state.currFileSize;
inline std::string& currFileType = state.currFileType;
inline std::string& ModelName = state.ModelName;
inline uint64_t& FSTotalBytes = state.FSTotalBytes;
inline uint64_t& FSFreeBytes = state.FSFreeBytes;
inline uint32_t& FSBlockSize = state.FSBlockSize;

}  // namespace MobileDevice

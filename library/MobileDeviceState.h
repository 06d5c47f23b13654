#pragma once
// The state of the bridge to iPhones and iPod touches that the loader reads.
// The bridge (device/) fills it in once it can reach a device; until then
// no device is ever connected.
#include <string>

namespace MobileDevice {

// An iOS device is connected, paired and its file service open.
inline bool connected = false;
// The device's library files have been copied into the temporary folder.
inline bool databaseReady = false;
// The copied library is a Photos.sqlite one; never set back.
inline bool PhotoLibraryIsSQL = false;
// Device messages go to the device log window while this is set.
inline bool displayiPhoneBuffer = true;
// Why the last copy from the device was refused (its size and the folder
// without room for it); "" when none was. The library copy clears it first.
inline std::string copyRefused;

}  // namespace MobileDevice

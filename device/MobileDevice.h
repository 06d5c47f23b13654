#pragma once
// The bridge to iPhones and iPod touches through our MobileDevice library
// (mobiledevice/), bound at run time by function name. Device notifications
// may come on any thread: the library's callback only queues them and asks
// the event loop to arm the notification timer, whose Action does all device
// work there, oldest notification first: connecting, pairing check, session,
// the AFC file service, and the copy of the device's library files into the
// temporary folder, after which the device search lists the device.
//
// Its state, what the loader reads of it included, is one object below it
// (library/MobileDeviceState.h), under the names it has always had here.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/core/MemoryBlock.h"
#include "library/MobileDeviceState.h"

struct am_device;
class MDCallbackPayload;

namespace MobileDevice {

// Chunk size of whole-file copies.
inline constexpr int32_t bufferSize = 524288;
// The largest slice getBuffer reads.
inline constexpr int64_t kSliceLimit = 64 << 20;

// The current device (nil for none) and its identity, copied from the
// library ("" for none). A device whose connection failed is current too.
std::shared_ptr<am_device> CurrentDevice();
const std::string& CurrentDeviceIdentity();

// Does nothing on this platform.
void LoadAppDlls();

// Subscribes to device notifications and makes the notification timer;
// false when the library refused the subscription.
bool Register_Callback();
// Ends the subscription and closes the file service, the session and the
// device connection (at quit).
void Unregister_Callback();

// The notification timer's work: every queued notification, oldest first,
// that concerns this bridge goes to Callback_Trigger.
void DrainNotifications();
// Handles one arrival (1) or departure (2).
void Callback_Trigger(const MDCallbackPayload& payload);

// Connects to the current device, checks its pairing and starts a session;
// each failing step logs its line, and a device that is not paired, or
// refuses the pairing (locked, its Trust dialog open, trust revoked or
// declined), shows the pairing window with what to do about it. Whatever a
// failed step had opened is closed again.
bool connect();

// Starts the AFC service and reads the device information.
bool Open_AFC();
bool GetDeviceInfo();
// Reads the facts of the device file at path into currFile*.
bool GetFileInfo(const std::string& path);

// Copies the device file remote into local, through a temporary name beside
// it that is renamed over local only when the whole file has come. False,
// with local left as it was and no partial file, when the file cannot be
// opened or a read fails (a departing device among the causes).
// A copy that would not fit in local's folder (with room kept free there) is
// refused before a byte is written: LastCopyRefusal() then tells why, naming
// the size and the folder ("" after a copy that was not refused).
bool getFile(const std::string& remote, const fw::FolderItem& local, bool showProgress = false);
const std::string& LastCopyRefusal();

// length bytes at offset of the device file remote. A block shorter than
// length (empty when nothing could be read) says the read failed or ran
// past the end: it is never padded out with zeros. flag is not read.
fw::MemoryBlock getBuffer(const std::string& remote, bool flag, int32_t offset, int32_t length);

// Copies the device's library files into the temporary folder (the copies
// of an earlier pass are removed first) and sets PhotoLibraryIsSQL from what
// came. databaseReady becomes true only when the pass ran to its end with
// the device still there. When the runtime folder has not room for the
// whole library and the cache folder has, the temporary folder moves there
// first; a file refused for room is told in copyRefused.
void getDatabase();

// Searching again for the connected device whose photo library did not
// come: its library files are copied again and, when they come, the device
// is listed (and so loaded). False, with nothing done, when no device is
// connected, a load runs, or the device's library is there already.
bool CopyLibraryAgain();

// Appends to the device log (the whole-text form) while displayiPhoneBuffer is on.
void Log(const std::string& text);

}  // namespace MobileDevice

// The bridge's state lives in its header; its operations join it here.
#include "device/MobileDevice.h"

namespace MobileDevice {

// Until the bridge has a file service to read through, no device file can
// be read: every read fails the way a lost connection makes it fail.
fw::MemoryBlock getBuffer(const std::string& /*remote*/, bool /*flag*/, int32_t /*offset*/, int32_t /*length*/) {
  return fw::MemoryBlock(0);
}

bool getFile(const std::string& /*remote*/, const fw::FolderItem& local, bool /*showProgress*/) {
  if (local.Exists()) {
    fw::FolderItem stale(local.NativePath());
    stale.Delete();
  }
  return false;
}

}  // namespace MobileDevice

#pragma once
// The bridge to iPhones and iPod touches. Its state, which the loader reads,
// lives with the shared library state; the bridge's operations join it here.
#include <cstdint>
#include <string>

#include "framework/FolderItem.h"
#include "framework/MemoryBlock.h"
#include "library/MobileDeviceState.h"

namespace MobileDevice {

// length bytes at offset of the device file remote, read in one read over
// the file service. A block shorter than length (empty when nothing could be
// read) says the read failed: it is never padded out with zeros. flag is
// not read.
fw::MemoryBlock getBuffer(const std::string& remote, bool flag, int32_t offset, int32_t length);

// Copies the device file remote into local; false, and no local file, when
// it could not be read whole. No progress window unless showProgress.
bool getFile(const std::string& remote, const fw::FolderItem& local, bool showProgress = false);

}  // namespace MobileDevice

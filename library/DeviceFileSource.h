#pragma once
// Copies files from an iOS device into local files; the loader thread
// (ui/BuildListThread) implements it over the bridge or the device tool. A
// failed copy leaves the local file missing: the readers then go on without
// it, as after any failed fetch.
#include <string>

#include "framework/core/FolderItem.h"

class DeviceFileSource {
 public:
  virtual ~DeviceFileSource() = default;
  virtual void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) = 0;
};

#pragma once
// Copies of device files into a LocalTarget over an open AFC connection:
// the whole file up to a byte limit, or an exact stretch of it. A file over
// the limit, or too short for the stretch, fails rather than arrive cut
// short; what fails leaves the target as it was.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mobiledevice/MobileDeviceAPI.h"
#include "tools/LocalTarget.h"

class DeviceFileCopy {
 public:
  enum class Outcome {
    Copied,
    OpenFailed,   // no such device file, or not a regular file
    ReadFailed,   // a read failed, the file is over the limit or too short
    LocalFailed,  // the local file could not be written
    Stopped,      // the tool is asked to end
  };
  struct Result {
    Outcome outcome;
    uint64_t bytes;  // written to the target
    // A whole file over its limit (ReadFailed): its size when the device
    // told it, else only that it is longer than the limit.
    bool overLimit = false;
    std::optional<uint64_t> size;
  };
  struct Watch {
    std::function<bool()> stopping;   // polled between reads
    std::function<void()> megabyte;   // after each MiB copied
  };

  static constexpr uint32_t kChunk = 1u << 20;

  static Result Whole(afc_connection* afc, const std::string& path, LocalTarget& target, uint64_t limit,
                      const Watch& watch);
  static Result Slice(afc_connection* afc, const std::string& path, LocalTarget& target, uint64_t offset,
                      uint64_t length, const Watch& watch);

 private:
  // exact: exactly want bytes from offset; else the whole file, at most want.
  static Result Copy(afc_connection* afc, const std::string& path, LocalTarget& target, uint64_t offset,
                     uint64_t want, bool exact, const Watch& watch);
};

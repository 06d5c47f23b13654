/*
 * Copies device bytes into a LocalTarget in pieces of at most kChunk. Whole and Slice both go
 * through Copy, which looks at the file's facts, opens and seeks the device file, begins the
 * target, and then alternates reads and writes until it has the wanted count, meets the end of the
 * file or fails. The target is committed only after full success; a failure once the device file
 * is open abandons it and reports zero bytes.
 */
#include "tools/DeviceFileCopy.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "tools/RequestLine.h"

namespace {

struct FileFacts {
  std::optional<uint64_t> size;  // known for a regular file only
  bool refused = false;          // a folder, a device, a pipe...
};

// What the device tells of the file. A link tells its own size, not its
// target's, and nothing known leaves it to the open and the reads.
FileFacts Facts(afc_connection* afc, const std::string& path) {
  FileFacts facts;
  afc_dictionary* info = nullptr;
  if (AFCFileInfoOpen(afc, path.c_str(), &info) != kAMDSuccess || !info) return facts;
  // Held back until the loop ends, since the size and the format can come in either order and the
  // size counts only for a regular file.
  std::optional<uint64_t> size;
  std::string format;
  const char* key = nullptr;
  const char* value = nullptr;
  while (AFCKeyValueRead(info, &key, &value) == kAMDSuccess && key) {
    if (!value) continue;
    if (std::strcmp(key, "st_size") == 0) size = RequestLine::Number(value);
    if (std::strcmp(key, "st_ifmt") == 0) format = value;
  }
  AFCKeyValueClose(info);
  if (format == "S_IFREG") facts.size = size;
  facts.refused = !format.empty() && format != "S_IFREG" && format != "S_IFLNK";
  return facts;
}

}  // namespace

DeviceFileCopy::Result DeviceFileCopy::Whole(afc_connection* afc, const std::string& path, LocalTarget& target,
                                             uint64_t limit, const Watch& watch) {
  return Copy(afc, path, target, 0, limit, false, watch);
}

DeviceFileCopy::Result DeviceFileCopy::Slice(afc_connection* afc, const std::string& path, LocalTarget& target,
                                             uint64_t offset, uint64_t length, const Watch& watch) {
  return Copy(afc, path, target, offset, length, true, watch);
}

DeviceFileCopy::Result DeviceFileCopy::Copy(afc_connection* afc, const std::string& path, LocalTarget& target,
                                            uint64_t offset, uint64_t want, bool exact, const Watch& watch) {
  const FileFacts facts = Facts(afc, path);
  if (facts.refused) return {Outcome::OpenFailed, 0, false, std::nullopt};
  // Refused before a byte is read when the size already tells.
  if (facts.size && (exact ? offset > *facts.size || want > *facts.size - offset : *facts.size > want))
    return {Outcome::ReadFailed, 0, !exact, exact ? std::nullopt : facts.size};

  uint64_t ref = 0;
  if (AFCFileRefOpen(afc, path.c_str(), 1, &ref) != kAMDSuccess || ref == 0) return {Outcome::OpenFailed, 0, false, std::nullopt};
  Outcome outcome = Outcome::Copied;
  bool overLimit = false;
  uint64_t total = 0;
  // The seek comes before Begin, so a failed seek creates no temporary file.
  if (offset > 0 && AFCFileRefSeek(afc, ref, static_cast<int64_t>(offset), 0) != kAMDSuccess) {
    outcome = Outcome::ReadFailed;
  } else if (!target.Begin()) {
    outcome = Outcome::LocalFailed;
  } else {
    // A whole file is read one byte past the limit, to tell a longer one.
    const uint64_t readUpTo = exact ? want : want + 1;
    std::vector<char> buffer(kChunk);
    uint64_t nextMegabyte = kChunk;
    while (total < readUpTo) {
      if (watch.stopping && watch.stopping()) {
        outcome = Outcome::Stopped;
        break;
      }
      // length goes in as the room asked for and comes back as the bytes read. With a limit of
      // exactly 1 MiB, the first pass asks for 1 MiB and the second for the one extra byte.
      uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kChunk, readUpTo - total));
      if (AFCFileRefRead(afc, ref, buffer.data(), &length) != kAMDSuccess) {
        outcome = Outcome::ReadFailed;
        break;
      }
      // The end of the file is a normal end for a whole copy, which may be shorter than its limit.
      // A slice cut short here is caught after the loop.
      if (length == 0) break;
      // Tested before the write, so the surplus byte never reaches the target.
      if (total + length > want) {
        outcome = Outcome::ReadFailed;
        overLimit = !exact;
        break;
      }
      if (!target.Write(buffer.data(), length)) {
        outcome = Outcome::LocalFailed;
        break;
      }
      total += length;
      if (total >= nextMegabyte) {
        if (watch.megabyte) watch.megabyte();
        // Reads can be short, so the next mark is worked out from the total: at 1.5 MiB it becomes
        // 2 MiB, and each boundary is reported once.
        nextMegabyte = (total / kChunk + 1) * kChunk;
      }
    }
    if (outcome == Outcome::Copied && exact && total != want) outcome = Outcome::ReadFailed;
  }
  AFCFileRefClose(afc, ref);
  if (outcome == Outcome::Copied && !target.Commit()) outcome = Outcome::LocalFailed;
  if (outcome != Outcome::Copied) {
    target.Abandon();
    // What was written went with the temporary file, so the result must not count it.
    total = 0;
  }
  return {outcome, total, overLimit, std::nullopt};
}

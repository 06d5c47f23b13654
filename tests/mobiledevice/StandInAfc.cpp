/*
 * Answers file service packets from an in-memory map of paths to contents. Serve reads a header,
 * then the two lengths of data it announces, and switches on the operation; answers go out through
 * Reply, directly or by way of Status. Opening a file creates a handle whose path and offset are
 * kept for the connection, and read, seek and close look that handle up. An operation that fails
 * is answered with a status and the loop goes on; a malformed header or a failed read or write
 * ends it.
 */
#include "tests/mobiledevice/StandInAfc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tests/mobiledevice/StandInSocket.h"

namespace {

// A packet: this header (little-endian), the operation's own fields, then
// what it carries.
struct Header {
  // Eight characters without a terminator. With the four 64-bit fields this makes 40 bytes without
  // padding, so the struct is read and written as it lies in memory, which needs a little-endian
  // host.
  char magic[8];
  uint64_t entire;  // with the header and what it carries
  uint64_t thisLength;
  uint64_t packet;
  uint64_t operation;
};
// The array has a ninth byte, the terminator, so copies and comparisons name the length 8.
const char kMagic[] = "CFA6LPAA";
enum : uint64_t {
  kStatus = 0x01,
  kData = 0x02,
  kFileInfo = 0x0A,
  kDeviceInfo = 0x0B,
  kOpen = 0x0D,
  kOpenResult = 0x0E,
  kRead = 0x0F,
  kSeek = 0x11,
  kClose = 0x14,
};
enum : uint64_t { kOk = 0, kBadArgument = 7, kNotFound = 8, kNotSupported = 15 };

// Reads the 64-bit field at a byte offset, or 0 if the packet is too short. Handles start at 1, so
// a missing handle reads as 0 and is refused as unknown. Copying avoids an unaligned access.
uint64_t Word(const std::string& fields, size_t at) {
  uint64_t value = 0;
  if (fields.size() >= at + 8) std::memcpy(&value, fields.data() + at, 8);
  return value;
}

// key NUL value NUL ..., as AFC lists pairs.
std::string Pairs(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  std::string out;
  // The terminators are added as characters; as a string literal "\0" would append nothing.
  for (const auto& [key, value] : pairs) out += key + '\0' + value + '\0';
  return out;
}

}  // namespace

StandInAfc::StandInAfc(int fd, StandInPhone phone) : fd_(fd), phone_(std::move(phone)) {}

bool StandInAfc::Reply(uint64_t packet, uint64_t operation, const std::string& data) {
  // As a phone answers: a status or a handle in the packet's own fields, the
  // bytes of a data answer carried after it (libimobiledevice reads those on
  // until they are all there, the fields in one read).
  const bool carried = operation == kData;
  Header header{};
  std::memcpy(header.magic, kMagic, 8);
  header.entire = sizeof header + data.size();
  // A status of 8 bytes gives 48 for both lengths; 100 bytes of file data give 140 in all and 40
  // for this one.
  header.thisLength = carried ? sizeof header : header.entire;
  header.packet = packet;
  header.operation = operation;
  return StandInSocket::WriteAll(fd_, &header, sizeof header) && StandInSocket::WriteAll(fd_, data.data(), data.size());
}

bool StandInAfc::Status(uint64_t packet, uint64_t code) {
  return Reply(packet, kStatus, std::string(reinterpret_cast<const char*>(&code), 8));
}

// Folders exist only through the files below them. The added slash makes "/PhotoData" match
// "/PhotoData/Photos.sqlite" but not "/PhotoData2/x".
bool StandInAfc::IsFolder(const std::string& path) const {
  const std::string prefix = path == "/" ? path : path + "/";
  for (const auto& [name, bytes] : phone_.files)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

void StandInAfc::Serve() {
  for (;;) {
    Header header{};
    // The length checks keep the two subtractions below from wrapping around and limit a packet to
    // 1 MiB before anything is allocated.
    if (!StandInSocket::ReadAll(fd_, &header, sizeof header) || std::memcmp(header.magic, kMagic, 8) != 0 ||
        header.thisLength < sizeof header || header.entire < header.thisLength || header.entire > (1u << 20))
      return;
    std::string fields(header.thisLength - sizeof header, '\0');
    // Has to be read even when the operation takes nothing from it, or the next header would be
    // read from the middle of this packet.
    std::string carried(header.entire - header.thisLength, '\0');
    if (!StandInSocket::ReadAll(fd_, fields.data(), fields.size()) ||
        !StandInSocket::ReadAll(fd_, carried.data(), carried.size()))
      return;
    const uint64_t packet = header.packet;
    bool sent = true;
    switch (header.operation) {
      case kDeviceInfo:
        sent = Reply(packet, kData,
                     Pairs({{"Model", phone_.model},
                            {"FSTotalBytes", "64000000000"},
                            {"FSFreeBytes", "32000000000"},
                            {"FSBlockSize", "4096"}}));
        break;
      case kFileInfo: {
        const std::string path(fields.c_str());
        auto file = phone_.files.find(path);
        if (file != phone_.files.end()) {
          // Blocks are counted in units of 512 bytes, rounded up: 513 bytes give 2, an empty file
          // 0.
          const std::string size = std::to_string(file->second.size());
          sent = Reply(packet, kData,
                       Pairs({{"st_size", size},
                              {"st_blocks", std::to_string((file->second.size() + 511) / 512)},
                              {"st_nlink", "1"},
                              {"st_ifmt", "S_IFREG"}}));
        } else if (IsFolder(path)) {
          sent = Reply(packet, kData,
                       Pairs({{"st_size", "0"}, {"st_blocks", "0"}, {"st_nlink", "2"}, {"st_ifmt", "S_IFDIR"}}));
        } else {
          sent = Status(packet, kNotFound);
        }
        break;
      }
      case kOpen: {
        // The path follows an 8-byte field. A packet with nothing after it yields an empty path
        // instead of a read past the end.
        const std::string path(fields.size() > 8 ? fields.c_str() + 8 : "");
        if (!phone_.files.count(path)) {
          sent = Status(packet, kNotFound);
          break;
        }
        // Numbers are not reused, so a closed handle stays unknown.
        const uint64_t handle = nextHandle_++;
        open_[handle] = Open{path, 0};
        sent = Reply(packet, kOpenResult, std::string(reinterpret_cast<const char*>(&handle), 8));
        break;
      }
      case kRead: {
        auto it = open_.find(Word(fields, 0));
        if (it == open_.end()) {
          sent = Status(packet, kBadArgument);
          break;
        }
        const std::string& bytes = phone_.files[it->second.path];
        // A seek may go past the end, and substr throws beyond it. With 10 bytes and offset 25,
        // reading starts at 10 and returns an empty piece, which the host takes as the end of the
        // file.
        const uint64_t at = std::min<uint64_t>(it->second.offset, bytes.size());
        const std::string piece = bytes.substr(at, Word(fields, 8));
        it->second.offset = at + piece.size();
        sent = Reply(packet, kData, piece);
        break;
      }
      case kSeek: {
        auto it = open_.find(Word(fields, 0));
        const uint64_t whence = Word(fields, 8);
        const int64_t offset = static_cast<int64_t>(Word(fields, 16));
        // Only absolute positions are supported.
        if (it == open_.end() || whence != SEEK_SET || offset < 0) {
          sent = Status(packet, kBadArgument);
          break;
        }
        it->second.offset = static_cast<uint64_t>(offset);
        sent = Status(packet, kOk);
        break;
      }
      case kClose:
        // erase returns 0 for an unknown handle, so closing twice gives an error status.
        sent = Status(packet, open_.erase(Word(fields, 0)) ? kOk : kBadArgument);
        break;
      default:
        sent = Status(packet, kNotSupported);
    }
    if (!sent) return;
  }
}

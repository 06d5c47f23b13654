#include "framework/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace fw {

std::optional<std::string> DecompressZLib(const std::string& data, int64_t capacity) {
  if (capacity < 0) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;

  std::string out;
  const size_t kChunk = 256 * 1024;
  size_t inDone = 0;
  int rc = Z_OK;
  // The output grows a chunk at a time and never past capacity + 1 bytes, so
  // a stream that claims to inflate hugely costs no more than capacity.
  const uint64_t limit = static_cast<uint64_t>(capacity) + 1;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && inDone < data.size()) {
      size_t n = std::min<size_t>(data.size() - inDone, UINT_MAX);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inDone));
      z.avail_in = static_cast<uInt>(n);
      inDone += n;
    }
    if (out.size() >= limit) break;
    size_t room = static_cast<size_t>(std::min<uint64_t>(kChunk, limit - out.size()));
    size_t before = out.size();
    out.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(before + (room - z.avail_out));
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && inDone >= data.size()) break;  // the stream is cut short
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END || out.size() > static_cast<uint64_t>(capacity)) return std::nullopt;
  return out;
}

}  // namespace fw

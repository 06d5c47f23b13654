/*
 * Inflates a zlib stream in pieces of at most 256 KB and hands each to a callback, so the working
 * buffer does not grow with the output. One loop refills the input, inflates, checks the cap and
 * then calls the sink; its breaks all lead to inflateEnd. DecompressZLib collects the pieces in a
 * string.
 */
#include "framework/core/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace fw {

namespace {
constexpr size_t kChunk = 256 * 1024;
}  // namespace

InflateResult InflateZLib(std::string_view data, int64_t capacity,
                          const std::function<bool(const char* bytes, size_t size)>& sink) {
  if (capacity < 0) return InflateResult::TooLarge;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return InflateResult::NotAStream;

  std::vector<char> piece(kChunk);
  uint64_t total = 0;
  size_t inDone = 0;
  int rc = Z_OK;
  InflateResult result = InflateResult::NotAStream;
  for (;;) {
    // zlib counts input in a uInt, so data longer than UINT_MAX is fed in slices.
    if (z.avail_in == 0 && inDone < data.size()) {
      const size_t n = std::min<size_t>(data.size() - inDone, UINT_MAX);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inDone));
      z.avail_in = static_cast<uInt>(n);
      inDone += n;
    }
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = piece.size() - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;  // damaged
    // The cap is checked before the sink sees the piece that passes it.
    total += got;
    // Output of exactly capacity bytes still passes. With capacity 300000 and 400000 bytes of
    // output, the sink gets the first 262144 before the second piece ends in TooLarge.
    if (total > static_cast<uint64_t>(capacity)) {
      result = InflateResult::TooLarge;
      break;
    }
    if (got > 0 && !sink(piece.data(), got)) {
      result = InflateResult::SinkFailed;
      break;
    }
    if (rc == Z_STREAM_END) {
      result = InflateResult::Complete;
      break;
    }
    // No progress with all input used: the stream is cut short.
    if (got == 0 && z.avail_in == 0 && inDone >= data.size()) break;
  }
  inflateEnd(&z);
  return result;
}

std::optional<std::string> DecompressZLib(const std::string& data, int64_t capacity) {
  std::string out;
  const InflateResult r = InflateZLib(data, capacity, [&out](const char* bytes, size_t size) {
    out.append(bytes, size);
    return true;
  });
  // Pieces gathered before a failure are dropped, so the caller gets the whole output or nothing.
  if (r != InflateResult::Complete) return std::nullopt;
  return out;
}

}  // namespace fw

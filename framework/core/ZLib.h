#pragma once
// zlib inflate.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The inflated bytes of a zlib stream, at most capacity of them; nullopt when
// the data is no valid stream or inflates to more than capacity.
std::optional<std::string> DecompressZLib(const std::string& data, int64_t capacity);

enum class InflateResult {
  Complete,    // the whole stream, check value included, went to the sink
  NotAStream,  // damaged, cut short, or no zlib stream at all
  TooLarge,    // it inflates to more than the capacity
  SinkFailed,  // the sink refused a piece
};

// Inflates the zlib stream data a piece at a time, handing each piece to sink
// (which returns false to stop), so the output never has to fit in memory.
// At most capacity bytes in all reach the sink; a stream that would give more
// stops there with TooLarge. What the sink got before a failure is to be thrown away.
InflateResult InflateZLib(std::string_view data, int64_t capacity,
                          const std::function<bool(const char* bytes, size_t size)>& sink);

}  // namespace fw

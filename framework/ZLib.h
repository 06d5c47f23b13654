#pragma once
// zlib inflate.
#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// The inflated bytes of a zlib stream, at most capacity of them; nullopt when
// the data is no valid stream or inflates to more than capacity.
std::optional<std::string> DecompressZLib(const std::string& data, int64_t capacity);

}  // namespace fw

#include "library/RecordCursor.h"

#include <algorithm>

#include "framework/SplitMBS.h"

uint32_t RecordCursor::UInt32(int64_t offset) const {
  if (!Fits(offset, 4)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t RecordCursor::UInt16(int64_t offset) const {
  if (!Fits(offset, 2)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int64_t RecordCursor::Find(std::string_view tag, int64_t from) const {
  if (from < 0) from = 0;
  size_t at = fw::SplitMBS::Find(bytes_, tag, static_cast<size_t>(std::min<int64_t>(from, Size() + 1)));
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

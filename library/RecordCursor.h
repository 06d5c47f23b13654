#pragma once
// A bounds-checked view over the bytes of one record piece of the photo
// database. Every read names its offset; numbers are little-endian, and a
// read that does not fit inside the piece gives zero instead of touching
// bytes outside it. Fits() is the test callers make before trusting a field.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class RecordCursor {
 public:
  RecordCursor() = default;
  explicit RecordCursor(std::string_view bytes) : bytes_(bytes) {}

  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
  std::string_view Bytes() const { return bytes_; }

  // True when [offset, offset + length) lies inside the piece.
  bool Fits(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
  }

  int32_t Int32(int64_t offset) const { return static_cast<int32_t>(UInt32(offset)); }
  uint32_t UInt32(int64_t offset) const {
    if (!Fits(offset, 4)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
  }
  int16_t Int16(int64_t offset) const { return static_cast<int16_t>(UInt16(offset)); }
  uint16_t UInt16(int64_t offset) const {
    if (!Fits(offset, 2)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }

  // Offset of the first occurrence of tag at or after from (from below 0
  // searches from 0), or -1 when there is none.
  int64_t Find(std::string_view tag, int64_t from) const {
    // A record's next tag mostly starts right where the search does: after
    // a header, or after the sibling before it.
    if (from >= 0 && Fits(from, static_cast<int64_t>(tag.size())) && !tag.empty() &&
        std::memcmp(bytes_.data() + from, tag.data(), tag.size()) == 0)
      return from;
    return FindFurther(tag, from);
  }

  // length bytes from offset; empty when they do not fit.
  std::string_view Slice(int64_t offset, int64_t length) const {
    return Fits(offset, length) ? bytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(length))
                                : std::string_view();
  }
  RecordCursor Sub(int64_t offset, int64_t length) const { return RecordCursor(Slice(offset, length)); }

 private:
  int64_t FindFurther(std::string_view tag, int64_t from) const;

  std::string_view bytes_;
};

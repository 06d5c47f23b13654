/*
 * Stores bytes in a vector and reads or writes integers and strings at byte offsets. The
 * multi-byte integer accessors go through ReadUnsigned or WriteUnsigned, which check the range and
 * consult LittleEndian at each call, so flipping the flag reinterprets stored bytes without moving
 * them. Single bytes and strings call Check themselves.
 */
#include "framework/MemoryBlock.h"

#include <cstring>

#include "framework/Exceptions.h"

namespace fw {

MemoryBlock::MemoryBlock(int64_t size) {
  // Tested before the cast, since a negative size would turn into a huge size_t.
  if (size < 0) throw OutOfBoundsException("MemoryBlock size below 0");
  data_.assign(static_cast<size_t>(size), 0);
}

MemoryBlock MemoryBlock::FromString(std::string_view bytes) {
  MemoryBlock m(static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(m.data_.data(), bytes.data(), bytes.size());
  return m;
}

void MemoryBlock::SetSize(int64_t size) {
  if (size < 0) throw OutOfBoundsException("MemoryBlock size below 0");
  data_.resize(static_cast<size_t>(size), 0);
}

// A zero length is accepted even at offset == Size(). In a 10-byte block, offset 8 with length 4
// throws, because only 2 bytes remain.
void MemoryBlock::Check(int64_t offset, int64_t length) const {
  if (!Contains(offset, length)) throw OutOfBoundsException("MemoryBlock offset " + std::to_string(offset) + " + " + std::to_string(length) + " past size " + std::to_string(Size()));
}

// Builds the value from its most significant byte down, so the little-endian loop runs backwards:
// bytes 34 12 (hex) give 0x12, then 0x1234; big-endian order gives 0x3412.
uint64_t MemoryBlock::ReadUnsigned(int64_t offset, int width) const {
  Check(offset, width);
  const uint8_t* p = data_.data() + offset;
  uint64_t v = 0;
  if (LittleEndian) {
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  } else {
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  }
  return v;
}

void MemoryBlock::WriteUnsigned(int64_t offset, int width, uint64_t value) {
  Check(offset, width);
  uint8_t* p = data_.data() + offset;
  for (int i = 0; i < width; ++i) {
    uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    // i counts from the least significant byte: for 0x1234 with width 2, 0x34 goes to p[0] in
    // little-endian order and to p[1] otherwise.
    p[LittleEndian ? i : width - 1 - i] = b;
  }
}

uint8_t MemoryBlock::Byte(int64_t offset) const { Check(offset, 1); return data_[static_cast<size_t>(offset)]; }
void MemoryBlock::SetByte(int64_t offset, uint8_t value) { Check(offset, 1); data_[static_cast<size_t>(offset)] = value; }
// The signed accessors reinterpret the same bits: FF FF reads as -1 here and as 65535 from UShort.
int16_t MemoryBlock::Short(int64_t offset) const { return static_cast<int16_t>(ReadUnsigned(offset, 2)); }
void MemoryBlock::SetShort(int64_t offset, int16_t value) { WriteUnsigned(offset, 2, static_cast<uint16_t>(value)); }
uint16_t MemoryBlock::UShort(int64_t offset) const { return static_cast<uint16_t>(ReadUnsigned(offset, 2)); }
void MemoryBlock::SetUShort(int64_t offset, uint16_t value) { WriteUnsigned(offset, 2, value); }
int32_t MemoryBlock::Long(int64_t offset) const { return static_cast<int32_t>(ReadUnsigned(offset, 4)); }
void MemoryBlock::SetLong(int64_t offset, int32_t value) { WriteUnsigned(offset, 4, static_cast<uint32_t>(value)); }
uint32_t MemoryBlock::UInt32Value(int64_t offset) const { return static_cast<uint32_t>(ReadUnsigned(offset, 4)); }
void MemoryBlock::SetUInt32Value(int64_t offset, uint32_t value) { WriteUnsigned(offset, 4, value); }
int64_t MemoryBlock::Int64Value(int64_t offset) const { return static_cast<int64_t>(ReadUnsigned(offset, 8)); }
void MemoryBlock::SetInt64Value(int64_t offset, int64_t value) { WriteUnsigned(offset, 8, static_cast<uint64_t>(value)); }

std::string MemoryBlock::StringValue(int64_t offset, int64_t length) const {
  Check(offset, length);
  return std::string(reinterpret_cast<const char*>(data_.data() + offset), static_cast<size_t>(length));
}

void MemoryBlock::SetStringValue(int64_t offset, std::string_view bytes) {
  Check(offset, static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(data_.data() + offset, bytes.data(), bytes.size());
}

}  // namespace fw

/*
 * Holds a resizable run of bytes in memory from PageMemory and reads or writes integers in either
 * byte order. Constructors, copies and SetSize get their room through Reserve, which leaves new
 * bytes unset, so each caller fills them before or after setting size_. The typed accessors go
 * through ReadUnsigned and WriteUnsigned, which call Check before touching data_. An empty block
 * that never grew has a null data_, hence the guards around memset and memcpy.
 */
#include "framework/core/MemoryBlock.h"

#include <cstring>
#include <new>

#include "framework/core/Exceptions.h"
#include "framework/core/PageMemory.h"

namespace fw {

MemoryBlock::MemoryBlock(int64_t size) {
  if (size < 0) throw OutOfBoundsException("MemoryBlock size below 0");
  Reserve(size);
  if (size > 0) std::memset(data_, 0, static_cast<size_t>(size));
  // Set last: Reserve copies size_ old bytes, and here there are none yet.
  size_ = size;
}

MemoryBlock MemoryBlock::Uninitialized(int64_t size) {
  if (size < 0) throw OutOfBoundsException("MemoryBlock size below 0");
  MemoryBlock m;
  m.Reserve(size);
  m.size_ = size;
  return m;
}

MemoryBlock MemoryBlock::FromString(std::string_view bytes) {
  MemoryBlock m = Uninitialized(static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(m.data_, bytes.data(), bytes.size());
  return m;
}

// Released by capacity_, not size_: a 3 MiB block shrunk to 10 bytes must still be unmapped, and
// PageMemory picks unmapping or free from the count it is given.
MemoryBlock::~MemoryBlock() { PageMemory::Release(data_, capacity_); }

MemoryBlock::MemoryBlock(const MemoryBlock& other) : LittleEndian(other.LittleEndian) {
  Reserve(other.size_);
  if (other.size_ > 0) std::memcpy(data_, other.data_, static_cast<size_t>(other.size_));
  size_ = other.size_;
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : LittleEndian(other.LittleEndian), data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  // The source becomes an empty block, so its destructor frees nothing and the memory keeps one
  // owner.
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

MemoryBlock& MemoryBlock::operator=(const MemoryBlock& other) {
  // The copy is made first and then moved in, so a failed allocation leaves this block as it was.
  if (this != &other) *this = MemoryBlock(other);
  return *this;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this == &other) return *this;
  PageMemory::Release(data_, capacity_);
  LittleEndian = other.LittleEndian;
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
  return *this;
}

void MemoryBlock::Reserve(int64_t size) {
  // Shrinking never gives memory back, and growth takes exactly what is asked, so growing in small
  // steps copies the contents each time.
  if (size <= static_cast<int64_t>(capacity_)) return;
  auto* bigger = static_cast<uint8_t*>(PageMemory::Allocate(static_cast<size_t>(size)));
  // Thrown before the old memory is touched, so the block stays intact.
  if (!bigger) throw std::bad_alloc();
  if (size_ > 0) std::memcpy(bigger, data_, static_cast<size_t>(size_));
  PageMemory::Release(data_, capacity_);
  data_ = bigger;
  capacity_ = static_cast<size_t>(size);
}

void MemoryBlock::SetSize(int64_t size) {
  if (size < 0) throw OutOfBoundsException("MemoryBlock size below 0");
  Reserve(size);
  // Clears from the old size even when no new memory was needed: after shrinking from 8 to 4,
  // bytes 4 to 7 still hold old data that growing back to 8 must not show.
  if (size > size_) std::memset(data_ + size_, 0, static_cast<size_t>(size - size_));
  size_ = size;
}

void MemoryBlock::Check(int64_t offset, int64_t length) const {
  if (!Contains(offset, length)) throw OutOfBoundsException("MemoryBlock offset " + std::to_string(offset) + " + " + std::to_string(length) + " past size " + std::to_string(Size()));
}

uint64_t MemoryBlock::ReadUnsigned(int64_t offset, int width) const {
  Check(offset, width);
  const uint8_t* p = data_ + offset;
  uint64_t v = 0;
  // Bytes 01 02 read as 0x0201 in little-endian order and 0x0102 in big-endian.
  if (LittleEndian) {
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  } else {
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  }
  return v;
}

void MemoryBlock::WriteUnsigned(int64_t offset, int width, uint64_t value) {
  Check(offset, width);
  uint8_t* p = data_ + offset;
  for (int i = 0; i < width; ++i) {
    uint8_t b = static_cast<uint8_t>(value >> (8 * i));
    // The lowest byte comes first: for 0x0102 in big-endian order, 02 goes to p[1], then 01 to
    // p[0].
    p[LittleEndian ? i : width - 1 - i] = b;
  }
}

uint8_t MemoryBlock::Byte(int64_t offset) const { Check(offset, 1); return data_[offset]; }
void MemoryBlock::SetByte(int64_t offset, uint8_t value) { Check(offset, 1); data_[offset] = value; }
// The cast restores the sign: FF FF reads as 65535 and becomes -1.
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
  return std::string(reinterpret_cast<const char*>(data_ + offset), static_cast<size_t>(length));
}

void MemoryBlock::SetStringValue(int64_t offset, std::string_view bytes) {
  // The bytes must fit the present size; writing never grows the block.
  Check(offset, static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(data_ + offset, bytes.data(), bytes.size());
}

}  // namespace fw

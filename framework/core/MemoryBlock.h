#pragma once
// A bounds-checked byte block. LittleEndian governs every multi-byte read and
// write; Byte reads are order-free. Any access outside the block raises
// OutOfBoundsException and touches nothing. The bytes lie on a cache-line
// boundary, a large block on huge pages (framework/core/PageMemory.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

class MemoryBlock {
 public:
  // size zero bytes.
  explicit MemoryBlock(int64_t size = 0);
  // size bytes left unset, for a caller that writes every one (a read into
  // the block): a large block is not cleared only to be overwritten.
  static MemoryBlock Uninitialized(int64_t size);
  static MemoryBlock FromString(std::string_view bytes);
  ~MemoryBlock();
  MemoryBlock(const MemoryBlock& other);
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(const MemoryBlock& other);
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;

  int64_t Size() const { return size_; }
  void SetSize(int64_t size);  // grows with zeros, shrinks from the end

  bool LittleEndian = true;

  uint8_t Byte(int64_t offset) const;
  void SetByte(int64_t offset, uint8_t value);
  int16_t Short(int64_t offset) const;
  void SetShort(int64_t offset, int16_t value);
  uint16_t UShort(int64_t offset) const;
  void SetUShort(int64_t offset, uint16_t value);
  int32_t Long(int64_t offset) const;
  void SetLong(int64_t offset, int32_t value);
  uint32_t UInt32Value(int64_t offset) const;
  void SetUInt32Value(int64_t offset, uint32_t value);
  int64_t Int64Value(int64_t offset) const;
  void SetInt64Value(int64_t offset, int64_t value);

  // length bytes from offset, as a byte string.
  std::string StringValue(int64_t offset, int64_t length) const;
  void SetStringValue(int64_t offset, std::string_view bytes);
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(data_), static_cast<size_t>(size_)); }
  // The bytes without a copy; valid until the block changes size or goes.
  std::string_view View() const { return std::string_view(reinterpret_cast<const char*>(data_), static_cast<size_t>(size_)); }

  // Raw access for bulk decoders that have checked their size once.
  const uint8_t* Data() const { return data_; }
  uint8_t* Data() { return data_; }

  // True when [offset, offset + length) lies inside the block.
  bool Contains(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
  }

 private:
  void Check(int64_t offset, int64_t length) const;
  uint64_t ReadUnsigned(int64_t offset, int width) const;
  void WriteUnsigned(int64_t offset, int width, uint64_t value);
  // Room for at least size bytes, the first size_ kept; the rest unset.
  void Reserve(int64_t size);

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  size_t capacity_ = 0;  // what was asked of PageMemory
};

}  // namespace fw

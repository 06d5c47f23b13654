#pragma once
// A bounds-checked byte block. LittleEndian governs every multi-byte read and
// write; Byte reads are order-free. Any access outside the block raises
// OutOfBoundsException and touches nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class MemoryBlock {
 public:
  explicit MemoryBlock(int64_t size = 0);
  static MemoryBlock FromString(std::string_view bytes);

  int64_t Size() const { return static_cast<int64_t>(data_.size()); }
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
  std::string Bytes() const { return std::string(reinterpret_cast<const char*>(data_.data()), data_.size()); }

  // Raw access for bulk decoders that have checked their size once.
  const uint8_t* Data() const { return data_.data(); }
  uint8_t* Data() { return data_.data(); }

  // True when [offset, offset + length) lies inside the block.
  bool Contains(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
  }

 private:
  void Check(int64_t offset, int64_t length) const;
  uint64_t ReadUnsigned(int64_t offset, int width) const;
  void WriteUnsigned(int64_t offset, int width, uint64_t value);

  std::vector<uint8_t> data_;
};

}  // namespace fw

/*
 * Tests a byte buffer whose multi-byte reads and writes follow its LittleEndian flag. Tables give
 * the expected values or bytes for both orders, and each row gets a new block so that no write
 * carries over to the next. Offsets are zero-based and signed; an access must lie wholly inside
 * the block, otherwise OutOfBoundsException is thrown and the bytes stay as they were. The last
 * tests cover the exact end of the block and changes of size.
 */
#include "framework/core/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"

namespace {

// The length is given because the bytes include NULs, at which a plain literal would end. Bytes
// with the top bit set expose wrong sign extension.
const std::string kBytes("\xFE\xFF\x01\x80\x00\x00\x00\x80\x7F", 9);

struct ReadCase {
  bool little;
  int64_t offset;
  int16_t shortValue;
  uint16_t ushortValue;
  int32_t longValue;
  uint32_t uintValue;
};

TEST(MemoryBlockTest, MultiByteReadsFollowTheByteOrderFlag) {
  // At offset 0 the bytes FE FF read as 0xFFFE = -2 low byte first and as 0xFEFF = -257 high byte
  // first. Offset 5 is odd, and its four-byte reads, 00 00 80 7F, end on the last of the nine
  // bytes.
  const ReadCase cases[] = {
      {true, 0, -2, 0xFFFE, static_cast<int32_t>(0x8001FFFE), 0x8001FFFEu},
      {false, 0, -257, 0xFEFF, static_cast<int32_t>(0xFEFF0180), 0xFEFF0180u},
      {true, 2, static_cast<int16_t>(0x8001), 0x8001, 0x00008001, 0x00008001u},
      {false, 2, 0x0180, 0x0180, 0x01800000, 0x01800000u},
      {true, 5, 0, 0, 0x7F800000, 0x7F800000u},
      {false, 5, 0, 0, 0x0000807F, 0x0000807Fu},
  };
  for (const auto& c : cases) {
    auto m = fw::MemoryBlock::FromString(kBytes);
    m.LittleEndian = c.little;
    SCOPED_TRACE(testing::Message() << "little=" << c.little << " offset=" << c.offset);
    EXPECT_EQ(m.Short(c.offset), c.shortValue);
    EXPECT_EQ(m.UShort(c.offset), c.ushortValue);
    EXPECT_EQ(m.Long(c.offset), c.longValue);
    EXPECT_EQ(m.UInt32Value(c.offset), c.uintValue);
  }
}

TEST(MemoryBlockTest, ByteAndStringReadsIgnoreTheByteOrder) {
  for (bool little : {true, false}) {
    auto m = fw::MemoryBlock::FromString(kBytes);
    m.LittleEndian = little;
    EXPECT_EQ(m.Byte(0), 0xFE);
    EXPECT_EQ(m.Byte(3), 0x80);
    EXPECT_EQ(m.StringValue(1, 3), std::string("\xFF\x01\x80", 3));
  }
}

TEST(MemoryBlockTest, WritesLayBytesInTheFlaggedOrder) {
  struct WriteCase {
    const char* what;
    std::function<void(fw::MemoryBlock&)> write;
    std::string little, big;
  };
  // -1000 is 0xFFFFFC18, stored as 18 FC FF FF low byte first and FF FF FC 18 high byte first. All
  // nine bytes are compared, so a write that spills onto its neighbours fails too.
  const WriteCase cases[] = {
      {"Short -2", [](fw::MemoryBlock& m) { m.SetShort(1, -2); }, std::string("\0\xFE\xFF\0\0\0\0\0\0", 9),
       std::string("\0\xFF\xFE\0\0\0\0\0\0", 9)},
      {"UShort 0x1234", [](fw::MemoryBlock& m) { m.SetUShort(0, 0x1234); }, std::string("\x34\x12\0\0\0\0\0\0\0", 9),
       std::string("\x12\x34\0\0\0\0\0\0\0", 9)},
      {"Long -1000", [](fw::MemoryBlock& m) { m.SetLong(0, -1000); }, std::string("\x18\xFC\xFF\xFF\0\0\0\0\0", 9),
       std::string("\xFF\xFF\xFC\x18\0\0\0\0\0", 9)},
      {"UInt32", [](fw::MemoryBlock& m) { m.SetUInt32Value(5, 0xA1B2C3D4u); },
       std::string("\0\0\0\0\0\xD4\xC3\xB2\xA1", 9), std::string("\0\0\0\0\0\xA1\xB2\xC3\xD4", 9)},
      {"Int64", [](fw::MemoryBlock& m) { m.SetInt64Value(1, -2); }, std::string("\0\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9),
       std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 9)},
  };
  for (const auto& c : cases) {
    for (bool little : {true, false}) {
      fw::MemoryBlock m(9);
      m.LittleEndian = little;
      c.write(m);
      EXPECT_EQ(m.Bytes(), little ? c.little : c.big) << c.what << " little=" << little;
    }
  }
}

TEST(MemoryBlockTest, SignedAndUnsignedReadsOfTheSameBytes) {
  fw::MemoryBlock m(8);
  m.SetUInt32Value(0, 0xFFFFFFFFu);
  m.SetInt64Value(0, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(m.Int64Value(0), std::numeric_limits<int64_t>::min());
  // Both bytes are equal, so the byte order does not matter here: 0xFFFF is -1 signed and 65535
  // unsigned.
  m.SetUShort(0, 0xFFFF);
  EXPECT_EQ(m.Short(0), -1);
  EXPECT_EQ(m.UShort(0), 0xFFFF);
}

TEST(MemoryBlockTest, AccessOutsideTheBlockThrowsAndChangesNothing) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct BadCase {
    const char* what;
    std::function<void(fw::MemoryBlock&)> access;
  };
  // For offset 1 and length kMax the sum does not fit in int64_t, so a bounds check that simply
  // adds the two could wrap round and let the read through.
  const BadCase cases[] = {
      {"Byte at size", [](fw::MemoryBlock& m) { m.Byte(8); }},
      {"Byte at -1", [](fw::MemoryBlock& m) { m.Byte(-1); }},
      {"Short across the end", [](fw::MemoryBlock& m) { m.Short(7); }},
      {"UInt32 across the end", [](fw::MemoryBlock& m) { m.UInt32Value(5); }},
      {"Int64 at 1", [](fw::MemoryBlock& m) { m.Int64Value(1); }},
      {"Long at huge offset", [](fw::MemoryBlock& m) { m.Long(kMax); }},
      {"Long at most negative offset", [](fw::MemoryBlock& m) { m.Long(kMin); }},
      {"String of huge length", [](fw::MemoryBlock& m) { m.StringValue(0, kMax); }},
      {"String where offset + length overflows", [](fw::MemoryBlock& m) { m.StringValue(1, kMax); }},
      {"String of negative length", [](fw::MemoryBlock& m) { m.StringValue(2, -1); }},
      {"String at negative offset", [](fw::MemoryBlock& m) { m.StringValue(-1, 2); }},
      {"SetByte at size", [](fw::MemoryBlock& m) { m.SetByte(8, 1); }},
      {"SetShort across the end", [](fw::MemoryBlock& m) { m.SetShort(7, 0x0101); }},
      {"SetLong at -2", [](fw::MemoryBlock& m) { m.SetLong(-2, 0x01010101); }},
      {"SetInt64 across the end", [](fw::MemoryBlock& m) { m.SetInt64Value(4, -1); }},
      {"SetStringValue across the end", [](fw::MemoryBlock& m) { m.SetStringValue(6, "abc"); }},
      {"SetStringValue at negative offset", [](fw::MemoryBlock& m) { m.SetStringValue(-1, "a"); }},
  };
  for (const auto& c : cases) {
    for (bool little : {true, false}) {
      fw::MemoryBlock m(8);
      m.LittleEndian = little;
      EXPECT_THROW(c.access(m), fw::OutOfBoundsException) << c.what;
      // SetShort at 7 has one byte inside the block. The bounds check has to come before the first
      // store, or that byte would be left changed.
      EXPECT_EQ(m.Bytes(), std::string(8, '\0')) << c.what;
    }
  }
}

TEST(MemoryBlockTest, AccessRightUpToTheEndIsAllowed) {
  fw::MemoryBlock m(8);
  m.SetInt64Value(0, 1);
  m.SetShort(6, 7);
  EXPECT_EQ(m.Short(6), 7);
  // The flag was not set, so this shows the default order: 7 is stored low byte first, as 7 in
  // byte 6 and 0 in byte 7.
  EXPECT_EQ(m.Byte(7), 0);
  // Offset 8 is one past the last byte: an empty read is allowed there, a read of one byte is not.
  EXPECT_EQ(m.StringValue(8, 0), "");
  EXPECT_EQ(m.StringValue(0, 8).size(), 8u);
  EXPECT_TRUE(m.Contains(8, 0));
  EXPECT_FALSE(m.Contains(8, 1));
}

TEST(MemoryBlockTest, SizeChangesGrowWithZerosAndRefuseNegativeSizes) {
  EXPECT_THROW(fw::MemoryBlock(-1), fw::OutOfBoundsException);
  auto m = fw::MemoryBlock::FromString("abc");
  m.SetSize(5);
  EXPECT_EQ(m.Bytes(), std::string("abc\0\0", 5));
  m.SetSize(2);
  EXPECT_EQ(m.Bytes(), "ab");
  EXPECT_THROW(m.Byte(2), fw::OutOfBoundsException);
  EXPECT_THROW(m.SetSize(-5), fw::OutOfBoundsException);
  // The refused resize leaves the size of 2 from the call before it.
  EXPECT_EQ(m.Size(), 2);
  fw::MemoryBlock empty;
  EXPECT_THROW(empty.Byte(0), fw::OutOfBoundsException);
  EXPECT_EQ(empty.StringValue(0, 0), "");
}

}  // namespace

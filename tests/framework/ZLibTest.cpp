/*
 * Checks decompression by packing known data with zlib itself and handing the stream to
 * DecompressZLib along with a capacity in bytes. The result is either the whole plain data or
 * nothing. Failures come from output larger than the capacity, from damaged or shortened streams,
 * and from a negative capacity.
 */
#include "framework/core/ZLib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

std::string Deflate(const std::string& data, int level = Z_BEST_COMPRESSION) {
  // compressBound gives the worst-case size. compress2 then replaces it with the real length, to
  // which the buffer is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), level),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Pattern(size_t n) {
  std::string s;
  // Only the low byte is kept. The shifted part changes every 128 bytes, so the data does not
  // simply repeat: i = 128 gives 0x80 ^ 1 = 0x81.
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 31) ^ (i >> 7)));
  return s;
}

TEST(ZLibTest, InflatesWithinTheCapacity) {
  struct Case {
    const char* what;
    std::string plain;
    int64_t capacity;
  };
  const Case cases[] = {
      {"empty body", "", 0},
      {"short text", "mhbd header and records", 1000},
      {"exactly the capacity", std::string(4096, 'a'), 4096},
      {"many output chunks", Pattern(1500000), 20 * 1500000},
      {"stored blocks", Pattern(200000), 200000},
  };
  for (const auto& c : cases) {
    // The level is chosen by the case's name, so renaming "stored blocks" would silently turn it
    // into a compressed case.
    auto z = Deflate(c.plain, std::string(c.what) == "stored blocks" ? Z_NO_COMPRESSION : Z_BEST_COMPRESSION);
    auto out = fw::DecompressZLib(z, c.capacity);
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(*out, c.plain) << c.what;
  }
}

TEST(ZLibTest, RefusesStreamsThatInflatePastTheCapacity) {
  // One byte over the limit is enough to refuse the stream, where 4096 bytes are accepted above.
  EXPECT_FALSE(fw::DecompressZLib(Deflate(std::string(4097, 'a')), 4096));
  EXPECT_FALSE(fw::DecompressZLib(Deflate("x"), 0));
  // A small stream that inflates to 16 MB stops at the capacity, quickly.
  EXPECT_FALSE(fw::DecompressZLib(Deflate(std::string(16 << 20, '\0')), 1 << 20));
}

TEST(ZLibTest, RefusesDataThatIsNoCompleteStream) {
  const std::string good = Deflate("the iTunesDB body, inflated");
  std::string badCheck = good;
  // The last four bytes hold the checksum of the plain data, and flipping bits in one of them
  // always makes it wrong.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 0x55);
  std::string badBlock = good;
  // Bytes 0 and 1 are the header, so byte 2 opens the first block. Its low bit marks the last
  // block and the next two bits give the type.
  badBlock[2] = static_cast<char>(0xFF);  // block type 3 does not exist
  const std::string cases[] = {
      "",
      "not a zlib stream at all",
      good.substr(0, good.size() - 4),  // no check value
      good.substr(0, good.size() / 2),  // cut short
      good.substr(2),                   // no header
      badCheck,
      badBlock,
      std::string("\x78\x9C", 2),
  };
  for (const auto& data : cases) EXPECT_FALSE(fw::DecompressZLib(data, 1 << 20)) << data.size();
  EXPECT_FALSE(fw::DecompressZLib(good, -1));
}

}  // namespace

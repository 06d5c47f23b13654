// The RGB slot decoders: channel widening, byte order, raster order, the
// turned layout and short blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"

namespace {

// Packs the words two bytes each into a new block. The flag is set before the first SetUShort so
// that the bytes are laid out in the same order the decoder will read them back, and a word keeps
// its value in either order.
fw::MemoryBlock Words(const std::vector<uint16_t>& words, bool littleEndian) {
  fw::MemoryBlock b(static_cast<int64_t>(words.size()) * 2);
  b.LittleEndian = littleEndian;
  for (size_t i = 0; i < words.size(); ++i) b.SetUShort(static_cast<int64_t>(i) * 2, words[i]);
  return b;
}

// The widening as stated: the integer product divided in double precision,
// fraction dropped.
int Widen(int c, int max) { return static_cast<int>(static_cast<double>(c * 255) / max); }

// The reference pixel for a 5-6-5 word, opaque ARGB. Red needs no mask because callers pass values
// of at most 16 bits. For 0x00F8 the fields are 0, 7 and 24, which widen to 0, 28 and 197.
uint32_t Expected565(uint32_t v) {
  return 0xFF000000u | (uint32_t(Widen(v >> 11, 31)) << 16) | (uint32_t(Widen((v >> 5) & 0x3F, 63)) << 8) |
         uint32_t(Widen(v & 0x1F, 31));
}

// Here red is masked, which drops bit 15: 0x8000 gives opaque black, and 0xFFFF the same white as
// 0x7FFF.
uint32_t Expected555(uint32_t v) {
  return 0xFF000000u | (uint32_t(Widen((v >> 10) & 0x1F, 31)) << 16) | (uint32_t(Widen((v >> 5) & 0x1F, 31)) << 8) |
         uint32_t(Widen(v & 0x1F, 31));
}

// Reads the raw word with its alpha byte; x and y must lie inside the picture.
uint32_t Argb(const fw::Picture& pic, int x, int y) { return pic.RGBSurface().Row(y)[x]; }

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Leaves the alpha byte out, so a test that cares about opacity has to look at Argb as well.
Rgb At(const fw::Picture& pic, int x, int y) {
  const uint32_t v = Argb(pic, x, y);
  return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

// Lets a failed EXPECT_EQ print the channels as numbers. It sits in the same namespace as Rgb so
// that argument-dependent lookup finds it from inside gtest.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

using Decoder16 = fw::Ref<fw::Picture> (*)(const fw::MemoryBlock&, int32_t, int32_t);

}  // namespace

// The middle values tell truncation from rounding: 16 * 255 / 31 is 131.6 and must give 131, and
// 32 * 255 / 63 is 129.5 and must give 129.
TEST(RGBWidening, FiveAndSixBitExamples) {
  // 5-bit channels of 5-6-5 (red, blue) and of x-5-5-5 (all three).
  const std::pair<int, int> five[] = {{0, 0}, {1, 8}, {4, 32}, {16, 131}, {30, 246}, {31, 255}};
  for (auto [c, want] : five) {
    // The value goes into red and blue with green left at zero, so a bit leaking between fields
    // shows up; 16 makes the word 0x8010.
    auto p565 = Module1::DrawRGB565(Words({uint16_t(c << 11 | c)}, true), 1, 1);
    EXPECT_EQ(At(*p565, 0, 0), (Rgb{want, 0, want})) << "5-bit " << c;
    // The same value in all three fields; 16 makes the word 0x4210.
    auto p555 = Module1::DrawRGB555(Words({uint16_t(c << 10 | c << 5 | c)}, true), 1, 1);
    EXPECT_EQ(At(*p555, 0, 0), (Rgb{want, want, want})) << "5-bit " << c;
  }
  const std::pair<int, int> six[] = {{1, 4}, {16, 64}, {32, 129}, {63, 255}};
  for (auto [c, want] : six) {
    auto p = Module1::DrawRGB565(Words({uint16_t(c << 5)}, true), 1, 1);
    EXPECT_EQ(At(*p, 0, 0), (Rgb{0, want, 0})) << "6-bit " << c;
  }
}

// Every 16-bit word, in both byte orders, at every column phase: the bulk path
// and the row tail must both widen exactly.
TEST(RGBWidening, EveryWordMatchesFormula) {
  // 251 x 262 is 65762 pixels, 226 more than there are 16-bit words, so the cast below wraps and
  // the last pixels repeat the words from 0 up.
  constexpr int kWidth = 251, kHeight = 262;  // 251 = 31 x 8 + 3
  std::vector<uint16_t> words(kWidth * kHeight);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i);
  struct Case {
    const char* name;
    Decoder16 decode;
    uint32_t (*expected)(uint32_t);
  } cases[] = {{"565", &Module1::DrawRGB565, &Expected565}, {"555", &Module1::DrawRGB555, &Expected555}};
  // Each decoder is compared with its own formula. Words stores the same values in both byte
  // orders, so the expected pixels don't depend on the flag.
  for (const Case& c : cases) {
    for (bool little : {true, false}) {
      auto pic = c.decode(Words(words, little), kWidth, kHeight);
      ASSERT_TRUE(pic);
      ASSERT_EQ(pic->Width(), kWidth);
      ASSERT_EQ(pic->Height(), kHeight);
      // ADD_FAILURE doesn't end the test, so this count stops both loops after five bad pixels for
      // each decoder and byte order.
      int bad = 0;
      for (int y = 0; y < kHeight && bad < 5; ++y)
        for (int x = 0; x < kWidth && bad < 5; ++x) {
          const uint32_t w = words[size_t(y) * kWidth + x];
          if (Argb(*pic, x, y) != c.expected(w)) {
            ++bad;
            ADD_FAILURE() << c.name << (little ? " LE" : " BE") << " word 0x" << std::hex << w << " at " << std::dec
                          << x << "," << y << ": got 0x" << std::hex << Argb(*pic, x, y);
          }
        }
    }
  }
}

// Raw bytes are used here instead of Words, so the flag alone decides the value: F8 00 is 0xF800,
// pure red, when big-endian and 0x00F8 when little-endian. Strings holding a zero byte are built
// with an explicit length, since a plain literal would end at the zero.
TEST(RGBDecoders, WhiteBlackAndByteOrder) {
  struct Case {
    const char* name;
    Decoder16 decode;
    std::string bytes;
    bool little;
    Rgb want;
  } cases[] = {
      {"565 FF FF", &Module1::DrawRGB565, "\xFF\xFF", true, {255, 255, 255}},
      {"565 FF FF BE", &Module1::DrawRGB565, "\xFF\xFF", false, {255, 255, 255}},
      {"565 00 00", &Module1::DrawRGB565, std::string(2, '\0'), true, {0, 0, 0}},
      {"555 FF FF", &Module1::DrawRGB555, "\xFF\xFF", true, {255, 255, 255}},
      {"555 00 00", &Module1::DrawRGB555, std::string(2, '\0'), false, {0, 0, 0}},
      {"turned FF FF", &Module1::DrawRGB565_90, "\xFF\xFF", true, {255, 255, 255}},
      {"565 F8 00 BE", &Module1::DrawRGB565, std::string("\xF8\x00", 2), false, {255, 0, 0}},
      {"565 F8 00 LE", &Module1::DrawRGB565, std::string("\xF8\x00", 2), true, {0, 28, 197}},
      {"turned F8 00 BE", &Module1::DrawRGB565_90, std::string("\xF8\x00", 2), false, {255, 0, 0}},
      // x-5-5-5 ignores bit 15.
      {"555 bit 15 only", &Module1::DrawRGB555, std::string("\x80\x00", 2), false, {0, 0, 0}},
      {"555 7FFF", &Module1::DrawRGB555, "\x7F\xFF", false, {255, 255, 255}},
      {"555 FFFF", &Module1::DrawRGB555, "\xFF\xFF", false, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    fw::MemoryBlock block = fw::MemoryBlock::FromString(c.bytes);
    block.LittleEndian = c.little;
    auto pic = c.decode(block, 1, 1);
    ASSERT_TRUE(pic) << c.name;
    EXPECT_EQ(At(*pic, 0, 0), c.want) << c.name;
    // At drops alpha, so opacity is checked on the raw word.
    EXPECT_EQ(Argb(*pic, 0, 0) >> 24, 0xFFu) << c.name << " opaque";
    EXPECT_EQ(block.LittleEndian, c.little) << c.name << " left the byte order alone";
  }
}

// Small enough to follow by hand. The six words are the lowest and the full value of each channel,
// so all six colours differ and a misplaced pixel can't go unnoticed.
TEST(RGBDecoders, TurnedSmallCase) {
  // Stored a..f in block order, 3 wide and 2 high: top row e c a, bottom f d b.
  const std::vector<uint16_t> stored = {0x0001, 0x0020, 0x0800, 0x001F, 0x07E0, 0xF800};  // a b c d e f
  auto pic = Module1::DrawRGB565_90(Words(stored, true), 3, 2);
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->Width(), 3);
  ASSERT_EQ(pic->Height(), 2);
  // Indices into stored, from (width - 1 - x) * height + y: the top left pixel is (3 - 1 - 0) * 2
  // + 0 = 4, the word e.
  const int order[2][3] = {{4, 2, 0}, {5, 3, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Argb(*pic, x, y), Expected565(stored[order[y][x]])) << x << "," << y;
}

// The screen image's size, and sizes that end in partial bands of rows and
// columns.
TEST(RGBDecoders, TurnedTakesColumnsFromTheRight) {
  // 4 x 8 has no remainder against bands of 4 columns and 8 rows, while 13 x 11 leaves 1 column
  // and 3 rows, and 1 x 9 is narrower than a band.
  for (auto [w, h] : {std::pair{220, 176}, {13, 11}, {4, 8}, {5, 17}, {6, 25}, {1, 9}}) {
    std::vector<uint16_t> stored(size_t(w) * h);
    // Multiplying scatters the index before the cast keeps 16 bits, so neighbouring words differ
    // widely (index 0 gives 0, index 1 gives 0x6EF3) and an off-by-one position is caught.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    for (bool little : {false, true}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (little ? " LE" : " BE"));
      auto pic = Module1::DrawRGB565_90(Words(stored, little), w, h);
      ASSERT_TRUE(pic);
      ASSERT_EQ(pic->Width(), w);
      ASSERT_EQ(pic->Height(), h);
      // Stored words run down a column, and the first column is the rightmost: at 220 x 176, word
      // 0 belongs to pixel (219, 0) and word 38544 to pixel (0, 0).
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(Argb(*pic, x, y), Expected565(stored[size_t(w - 1 - x) * h + y])) << x << "," << y;
    }
  }
}

// Bytes are blue, green, red and a fourth that is ignored: 10 20 30 40 becomes 0xFF302010, with
// alpha set to FF instead of 40.
TEST(RGBDecoders, ThirtyTwoBitByteOrder) {
  fw::MemoryBlock one = fw::MemoryBlock::FromString("\x10\x20\x30\x40");
  one.LittleEndian = false;  // bytes are read one by one: the flag plays no part
  auto pic = Module1::DrawRGB_32BPP(one, 1, 1);
  ASSERT_TRUE(pic);
  EXPECT_EQ(Argb(*pic, 0, 0), 0xFF302010u);

  // Row-major with a row tail: pixel (x, y) from byte (y * width + x) * 4.
  constexpr int kW = 23, kH = 3;  // 23 = 8 + 8 + 4 + 3
  fw::MemoryBlock block(kW * kH * 4);
  // 37 is odd, so the byte values repeat only after 256 steps, and the bytes near any pixel are
  // distinct enough to expose a wrong offset.
  for (int64_t i = 0; i < block.Size(); ++i) block.SetByte(i, static_cast<uint8_t>(i * 37 + 11));
  pic = Module1::DrawRGB_32BPP(block, kW, kH);
  ASSERT_TRUE(pic);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The last pixel, (22, 2), starts at (2 * 23 + 22) * 4 = 272, and its fourth byte, 275, is
      // the last of the block.
      const int64_t d = (int64_t(y) * kW + x) * 4;
      const uint32_t want = 0xFF000000u | uint32_t(block.Byte(d + 2)) << 16 | uint32_t(block.Byte(d + 1)) << 8 |
                            block.Byte(d);
      EXPECT_EQ(Argb(*pic, x, y), want) << x << "," << y;
    }
}

// A block shorter than its size gives no picture; bytes beyond it are ignored;
// sizes that are not positive give no picture.
TEST(RGBDecoders, BlockSizeAndDimensions) {
  struct Case {
    const char* name;
    Decoder16 decode;
    int bytesPerPixel;
  } cases[] = {{"565", &Module1::DrawRGB565, 2},
               {"turned", &Module1::DrawRGB565_90, 2},
               {"555", &Module1::DrawRGB555, 2},
               {"32bpp", &Module1::DrawRGB_32BPP, 4}};
  for (const Case& c : cases) {
    // 77440 bytes for the 16-bit decoders and 154880 for the 32-bit one; one byte less must be
    // refused, and three more accepted.
    const int64_t needed = 220 * 176 * c.bytesPerPixel;
    EXPECT_FALSE(c.decode(fw::MemoryBlock(needed - 1), 220, 176)) << c.name;
    EXPECT_FALSE(c.decode(fw::MemoryBlock(0), 1, 1)) << c.name;
    auto pic = c.decode(fw::MemoryBlock(needed), 220, 176);
    ASSERT_TRUE(pic) << c.name;
    EXPECT_EQ(pic->Width(), 220) << c.name;
    EXPECT_EQ(pic->Height(), 176) << c.name;
    EXPECT_TRUE(c.decode(fw::MemoryBlock(needed + 3), 220, 176)) << c.name;
    // The pair -2 x -2 matters because its product is positive, so testing the product alone would
    // let it through.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {-2, -2}})
      EXPECT_FALSE(c.decode(fw::MemoryBlock(needed), w, h)) << c.name << " " << w << "x" << h;
    // A product that overflows 32 bits must not pass the size check.
    EXPECT_FALSE(c.decode(fw::MemoryBlock(needed), 65536, 65536)) << c.name;
  }
}

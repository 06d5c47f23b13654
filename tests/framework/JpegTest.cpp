/*
 * Checks the JPEG exporter and importer by sending small drawn pictures through them. The export
 * tests read markers and header bytes at fixed offsets of the encoded string; the import tests
 * decode such strings whole, cut, patched or replaced by other bytes. FindMarker locates the
 * segment to inspect or patch, and Near compares pixels loosely because JPEG is lossy.
 * AllowDamaged decides whether broken pixel data still yields a picture, while unusable headers
 * and the pixel limit refuse the data in both settings.
 */
#include "framework/paint/Jpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/paint/Picture.h"
#include "tests/fixtures/TestPictures.h"

namespace {

constexpr uint32_t kRed = 0xFFE01010u;
constexpr uint32_t kBlue = 0xFF1020D0u;

// Left half red, right half blue.
fw::Ref<fw::Picture> TwoColours(int w, int h) {
  auto pic = std::make_shared<fw::Picture>(w, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = pic->RGBSurface().Row(y);
    for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? kRed : kBlue;
  }
  return pic;
}

std::string Encode(const fw::Picture& pic, int quality) {
  fw::JPEGExporter e;
  e.Quality = quality;
  return e.Export(pic);
}

// Compares the three low bytes one at a time. With tolerance 12, 0xFFD81412 is near kRed, as the
// channels differ by 8, 4 and 2. The top byte of a must be exactly 0xFF; that of b is not looked
// at.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return (a >> 24) == 0xFF;
}

// Offset of the first marker 0xFF kind after the start of the file, or npos.
size_t FindMarker(const std::string& jpeg, uint8_t kind) {
  // Starting at 2 skips the start marker, and i + 1 < size keeps the pair inside the string, also
  // when it is empty.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == kind) return i;
  return std::string::npos;
}

// char may be signed, and 0xFF would then compare as -1, so bytes are made unsigned before they
// are compared or shifted.
uint8_t ByteAt(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

TEST(JpegExportTest, WritesABaselineJfifFileAt72DotsPerInch) {
  std::string jpeg = Encode(*TwoColours(64, 48), 80);
  ASSERT_GT(jpeg.size(), 20u);
  EXPECT_EQ(ByteAt(jpeg, 0), 0xFF);
  EXPECT_EQ(ByteAt(jpeg, 1), 0xD8);
  EXPECT_EQ(ByteAt(jpeg, 2), 0xFF);
  EXPECT_EQ(ByteAt(jpeg, 3), 0xE0);
  // Offset 6 is past the two-byte start marker, the two-byte APP0 marker and its two-byte length.
  // The explicit 5 keeps the closing NUL in the expected text.
  EXPECT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(ByteAt(jpeg, 13), 1);  // density unit: dots per inch
  EXPECT_EQ(ByteAt(jpeg, 14) << 8 | ByteAt(jpeg, 15), 72);
  EXPECT_EQ(ByteAt(jpeg, 16) << 8 | ByteAt(jpeg, 17), 72);
  EXPECT_NE(FindMarker(jpeg, 0xC0), std::string::npos);  // baseline frame
  EXPECT_EQ(FindMarker(jpeg, 0xC2), std::string::npos);  // no progressive frame
  EXPECT_EQ(ByteAt(jpeg, jpeg.size() - 2), 0xFF);
  EXPECT_EQ(ByteAt(jpeg, jpeg.size() - 1), 0xD9);
}

TEST(JpegExportTest, QualityScalesTheQuantisationAndIsClamped) {
  // The first entry of the luminance table is 16 at quality 50 and scales
  // with the IJG formula; baseline tables stop at 255.
  struct Case {
    int quality;
    int firstEntry;
  };
  // The scale is 5000 / quality below 50 and 200 - 2 * quality from 50 up, and the entry is (16 *
  // scale + 50) / 100 in whole numbers. Quality 75 gives scale 50 and 850 / 100 = 8; 90 gives
  // scale 20 and 370 / 100 = 3. Quality 100 gives 0, raised to 1 because a divisor cannot be zero,
  // and quality 1 gives 800, cut to 255.
  const Case cases[] = {{50, 16}, {100, 1}, {150, 1}, {75, 8}, {90, 3}, {1, 255}, {0, 255}, {-20, 255}};
  auto pic = TwoColours(16, 16);
  for (const auto& c : cases) {
    std::string jpeg = Encode(*pic, c.quality);
    size_t dqt = FindMarker(jpeg, 0xDB);
    ASSERT_NE(dqt, std::string::npos) << c.quality;
    EXPECT_EQ(ByteAt(jpeg, dqt + 4) >> 4, 0) << "8-bit table, quality " << c.quality;
    EXPECT_EQ(ByteAt(jpeg, dqt + 5), c.firstEntry) << "quality " << c.quality;
  }
  EXPECT_EQ(Encode(*pic, 0), Encode(*pic, 1));
  EXPECT_EQ(Encode(*pic, 100), Encode(*pic, 250));
}

TEST(JpegExportTest, EmptyPictureGivesNoBytes) {
  fw::Picture empty(0, 0);
  EXPECT_EQ(Encode(empty, 80), "");
}

TEST(JpegImportTest, DecodesWhatWasExported) {
  for (bool allowDamaged : {false, true}) {
    fw::JPEGImporter im;
    im.Data = Encode(*TwoColours(64, 48), 95);
    im.AllowDamaged = allowDamaged;
    ASSERT_TRUE(im.Import());
    ASSERT_TRUE(im.Picture);
    EXPECT_EQ(im.Width, 64);
    EXPECT_EQ(im.Height, 48);
    EXPECT_EQ(im.Picture->Width(), 64);
    EXPECT_EQ(im.Picture->Height(), 48);
    EXPECT_TRUE(Near(im.Picture->RGBSurface().Row(10)[5], kRed, 12));
    EXPECT_TRUE(Near(im.Picture->RGBSurface().Row(40)[60], kBlue, 12));
  }
}

TEST(JpegImportTest, TruncatedDataKeepsTheTopOnlyWhenDamageIsAllowed) {
  std::string whole = Encode(*fixtures::NoisyPicture(64, 256), 90);
  fw::JPEGImporter full;
  full.Data = whole;
  ASSERT_TRUE(full.Import());
  // Half the bytes must reach past row 63 but stop short of row 255, because the checks below
  // expect exact rows at the top and grey in the last one.
  std::string cut = whole.substr(0, whole.size() / 2);

  fw::JPEGImporter strict;
  strict.Data = cut;
  EXPECT_FALSE(strict.Import());
  EXPECT_FALSE(strict.Picture);

  fw::JPEGImporter lenient;
  lenient.Data = cut;
  lenient.AllowDamaged = true;
  ASSERT_TRUE(lenient.Import());
  ASSERT_TRUE(lenient.Picture);
  EXPECT_EQ(lenient.Picture->Width(), 64);
  EXPECT_EQ(lenient.Picture->Height(), 256);
  // The rows before the cut decode as in the whole file...
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(lenient.Picture->RGBSurface().Row(y)[x], full.Picture->RGBSurface().Row(y)[x]) << x << "," << y;
  // ...and what could not be decoded is grey.
  for (int x = 0; x < 64; ++x) EXPECT_TRUE(Near(lenient.Picture->RGBSurface().Row(255)[x], 0xFF808080u, 2)) << x;
}

TEST(JpegImportTest, CorruptEntropyDataDecodesWhenDamageIsAllowed) {
  std::string jpeg = Encode(*fixtures::NoisyPicture(64, 64), 90);
  size_t sos = FindMarker(jpeg, 0xDA);
  ASSERT_NE(sos, std::string::npos);
  // Starting 40 bytes after the scan marker leaves the headers intact, and stopping 10 bytes short
  // leaves the end marker, so only coded pixel data is damaged.
  for (size_t i = sos + 40; i < jpeg.size() - 10; i += 7) jpeg[i] = static_cast<char>(0xFF);
  fw::JPEGImporter im;
  im.Data = jpeg;
  im.AllowDamaged = true;
  ASSERT_TRUE(im.Import());
  EXPECT_EQ(im.Picture->Width(), 64);
  fw::JPEGImporter strict;
  strict.Data = jpeg;
  EXPECT_FALSE(strict.Import());
}

TEST(JpegImportTest, NothingDecodableGivesNoPicture) {
  std::string good = Encode(*TwoColours(32, 32), 80);
  std::string huge = good;
  size_t sof = FindMarker(huge, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  // Two bytes of marker, two of length and one of sample precision come before the height at 5 and
  // 6 and the width at 7 and 8.
  huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = static_cast<char>(0xFD);  // 65021 x 65021
  std::string noSize = good;
  noSize[sof + 5] = noSize[sof + 6] = 0;  // height 0
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "this is not a picture"},
      {"only the start marker", std::string("\xFF\xD8", 2)},
      {"header cut in the first segment", good.substr(0, 12)},
      {"header cut before the frame", good.substr(0, sof)},
      {"PNG signature", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
      {"frame too large to hold", huge},
      {"frame of no height", noSize},
  };
  for (const auto& [what, data] : cases) {
    for (bool allowDamaged : {false, true}) {
      fw::JPEGImporter im;
      im.Data = data;
      im.AllowDamaged = allowDamaged;
      EXPECT_FALSE(im.Import()) << what << " allowDamaged=" << allowDamaged;
      EXPECT_FALSE(im.Picture) << what;
    }
  }
}

TEST(JpegImportTest, ImportingAgainReplacesThePicture) {
  fw::JPEGImporter im;
  im.Data = Encode(*TwoColours(8, 8), 80);
  ASSERT_TRUE(im.Import());
  // The first import left a picture, so the last check shows that a failing import clears it.
  im.Data = "broken";
  EXPECT_FALSE(im.Import());
  EXPECT_FALSE(im.Picture);
}

// A stored slot can claim any size in a few header bytes; with a limit the
// claim is refused before the pixels are allocated or anything is decoded.
TEST(JpegImportTest, PixelLimitRefusesLargerPicturesBeforeDecoding) {
  const std::string small = Encode(*TwoColours(64, 48), 80);
  size_t sof = FindMarker(small, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  // Rewrites only the size in a copy of the file, high byte first: 30000 is 0x7530, stored as 0x75
  // 0x30. The coded data stays that of 64 x 48 pixels.
  auto claiming = [&](int w, int h) {
    std::string d = small;
    d[sof + 5] = static_cast<char>(h >> 8), d[sof + 6] = static_cast<char>(h & 0xFF);
    d[sof + 7] = static_cast<char>(w >> 8), d[sof + 8] = static_cast<char>(w & 0xFF);
    return d;
  };
  struct Case {
    const char* what;
    std::string data;
    // 0 means no limit; otherwise a picture of exactly this many pixels still passes: 64 * 48 =
    // 3072 decodes with 3072 and is refused with 3071.
    int64_t limit;
    bool decodes;
  };
  const Case cases[] = {
      {"no limit", small, 0, true},
      {"exactly at the limit", small, 64 * 48, true},
      {"one pixel over", small, 64 * 48 - 1, false},
      {"30000 x 30000 claimed", claiming(30000, 30000), 1000 * 1000, false},
      // Below the decoder's own ceiling: only the limit keeps it from
      // allocating about 560 MB.
      {"12000 x 12000 claimed", claiming(12000, 12000), 1000 * 1000, false},
  };
  for (const auto& c : cases) {
    for (bool allowDamaged : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << " allowDamaged=" << allowDamaged);
      fw::JPEGImporter im;
      im.Data = c.data;
      im.MaxPixels = c.limit;
      im.AllowDamaged = allowDamaged;
      EXPECT_EQ(im.Import(), c.decodes);
      EXPECT_EQ(static_cast<bool>(im.Picture), c.decodes);
      if (c.decodes) {
        EXPECT_EQ(im.Picture->Width(), 64);
      }
    }
  }
}

}  // namespace

// The TV-output decoders: the YUV conversion, both frame layouts, the cut
// and narrowing of a frame, and the JPEG slot.
#include <gtest/gtest.h>

#include "tests/common/FnThread.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "framework/paint/Color.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "imaging/Module1Decoders.h"

namespace {

constexpr int kW = 720, kH = 480;
constexpr int64_t kPackedBytes = 691200;
constexpr int64_t kPlanarBytes = 345600 + 2 * 86400;

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

uint32_t ExpectedYuv(int y, int u, int v) {
  const int c = y - 16, d = u - 128, e = v - 128;
  return 0xFF000000u | uint32_t(Clamp((298 * c + 409 * e + 128) >> 8)) << 16 |
         uint32_t(Clamp((298 * c - 100 * d - 208 * e + 128) >> 8)) << 8 | uint32_t(Clamp((298 * c + 516 * d + 128) >> 8));
}

uint32_t Argb(const fw::Picture& pic, int x, int y) { return pic.RGBSurface().Row(y)[x]; }

void FillNoise(fw::MemoryBlock& block, uint32_t seed) {
  uint32_t s = seed;
  for (int64_t i = 0; i < block.Size(); ++i) {
    s = s * 1664525u + 1013904223u;
    block.SetByte(i, static_cast<uint8_t>(s >> 24));
  }
}

// The packed frame as the stored loop walks it: one read offset through both
// fields; pixels past the right edge are dropped.
void ExpectPackedFrame(const fw::MemoryBlock& block, const fw::Picture& pic, int width, int height) {
  int64_t o = 0;
  int bad = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int y = pass; y <= height - 1; y += 2)
      for (int x = 0; x <= width - 1; x += 2) {
        const int u = block.Byte(o), y0 = block.Byte(o + 1), v = block.Byte(o + 2), y1 = block.Byte(o + 3);
        if (Argb(pic, x, y) != ExpectedYuv(y0, u, v) && bad++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        if (x + 1 < width && Argb(pic, x + 1, y) != ExpectedYuv(y1, u, v) && bad++ < 5)
          ADD_FAILURE() << "pixel " << x + 1 << "," << y;
        o += 4;
      }
}

// The planar frame as the stored loop walks it: a luma offset, and a chroma
// index that steps back one chroma row after every even row.
void ExpectPlanarFrame(const fw::MemoryBlock& block, const fw::Picture& pic, int width, int height) {
  int64_t l = 0, c = 0;
  int bad = 0;
  for (int y = 0; y <= height - 1; ++y) {
    for (int x = 0; x <= width - 1; x += 2) {
      const int y0 = block.Byte(l), y1 = block.Byte(l + 1);
      const int u = block.Byte(345600 + c), v = block.Byte(432000 + c);
      if (Argb(pic, x, y) != ExpectedYuv(y0, u, v) && bad++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      if (x + 1 < width && Argb(pic, x + 1, y) != ExpectedYuv(y1, u, v) && bad++ < 5)
        ADD_FAILURE() << "pixel " << x + 1 << "," << y;
      l += 2;
      c += 1;
    }
    if (y % 2 == 0) c -= 360;
  }
}

struct Yuv {
  int y, u, v;
};

// A 720 x 480 packed frame of one colour.
fw::MemoryBlock PackedFill(Yuv c) {
  fw::MemoryBlock b(kPackedBytes);
  for (int64_t o = 0; o < kPackedBytes; o += 4) {
    b.SetByte(o, uint8_t(c.u));
    b.SetByte(o + 1, uint8_t(c.y));
    b.SetByte(o + 2, uint8_t(c.v));
    b.SetByte(o + 3, uint8_t(c.y));
  }
  return b;
}

void SetPlanar(fw::MemoryBlock& b, int x, int y, Yuv c) {
  b.SetByte(int64_t(y) * 720 + x, uint8_t(c.y));
  b.SetByte(345600 + (y / 2) * 360 + x / 2, uint8_t(c.u));
  b.SetByte(432000 + (y / 2) * 360 + x / 2, uint8_t(c.v));
}

bool Near(uint32_t got, uint32_t want, int tolerance = 2) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
  return (got >> 24) == 0xFF;
}

}  // namespace

TEST(TVClip, Values) {
  const std::pair<int32_t, int32_t> cases[] = {{-1, 0},  {0, 0},     {1, 1},       {128, 128},
                                               {255, 255}, {256, 255}, {INT_MIN, 0}, {INT_MAX, 255}};
  for (auto [v, want] : cases) EXPECT_EQ(Module1::Clip(v), want) << v;
}

TEST(TVColours, KnownColoursInBothLayouts) {
  const struct {
    Yuv in;
    uint32_t rgb;
  } cases[] = {{{16, 128, 128}, 0x000000}, {{235, 128, 128}, 0xFFFFFF}, {{0, 128, 128}, 0x000000},
               {{81, 90, 240}, 0xFF0000},  {{145, 54, 34}, 0x00FF01},   {{41, 240, 110}, 0x0000FF}};
  fw::MemoryBlock planar(kPlanarBytes);
  int i = 0;
  for (const auto& c : cases) {
    const std::string group{char(c.in.u), char(c.in.y), char(c.in.v), char(c.in.y)};
    auto packed = Module1::DecodeUyVyInterlaced(fw::MemoryBlock::FromString(group), 2, 1);
    ASSERT_TRUE(packed);
    EXPECT_EQ(Argb(*packed, 0, 0), 0xFF000000u | c.rgb) << "packed " << c.in.y << "/" << c.in.u << "/" << c.in.v;
    EXPECT_EQ(Argb(*packed, 1, 0), 0xFF000000u | c.rgb);
    SetPlanar(planar, 2 * i, 0, c.in);
    SetPlanar(planar, 2 * i + 1, 0, c.in);
    ++i;
  }
  auto pic = Module1::DecodeUyVyPlanar(planar, kW, kH);
  ASSERT_TRUE(pic);
  i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(Argb(*pic, 2 * i, 0), 0xFF000000u | c.rgb) << "planar " << c.in.y << "/" << c.in.u << "/" << c.in.v;
    ++i;
  }
}

TEST(TVFrames, PackedFieldOrder) {
  fw::MemoryBlock block(kPackedBytes);
  auto put = [&](int64_t o, Yuv left, int rightY) {
    block.SetByte(o, uint8_t(left.u));
    block.SetByte(o + 1, uint8_t(left.y));
    block.SetByte(o + 2, uint8_t(left.v));
    block.SetByte(o + 3, uint8_t(rightY));
  };
  put(0, {81, 90, 240}, 100);       // row 0
  put(1440, {145, 54, 34}, 60);     // row 2
  put(345600, {41, 240, 110}, 200); // row 1
  auto pic = Module1::DecodeUyVyInterlaced(block, kW, kH);
  ASSERT_TRUE(pic);
  EXPECT_EQ(Argb(*pic, 0, 0), ExpectedYuv(81, 90, 240));
  EXPECT_EQ(Argb(*pic, 1, 0), ExpectedYuv(100, 90, 240));
  EXPECT_EQ(Argb(*pic, 0, 2), ExpectedYuv(145, 54, 34));
  EXPECT_EQ(Argb(*pic, 1, 2), ExpectedYuv(60, 54, 34));
  EXPECT_EQ(Argb(*pic, 0, 1), ExpectedYuv(41, 240, 110));
  EXPECT_EQ(Argb(*pic, 1, 1), ExpectedYuv(200, 240, 110));
}

TEST(TVFrames, PlanarSamplePositions) {
  fw::MemoryBlock block(kPlanarBytes);
  block.SetByte(5 * 720 + 3, 145);
  block.SetByte(4 * 720 + 3, 81);
  block.SetByte(345600 + 2 * 360 + 1, 54);
  block.SetByte(432000 + 2 * 360 + 1, 34);
  auto pic = Module1::DecodeUyVyPlanar(block, kW, kH);
  ASSERT_TRUE(pic);
  EXPECT_EQ(Argb(*pic, 3, 5), ExpectedYuv(145, 54, 34));
  EXPECT_EQ(Argb(*pic, 3, 4), ExpectedYuv(81, 54, 34));  // same chroma as row 5
  EXPECT_EQ(Argb(*pic, 3, 6), ExpectedYuv(0, 0, 0));
}

// Whole frames of noise against the stored loops, at the devices' size and at
// odd sizes where a row ends inside a chroma pair.
TEST(TVFrames, NoiseMatchesStoredLoops) {
  const std::pair<int, int> sizes[] = {{kW, kH}, {13, 5}, {1, 3}, {722, 7}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    fw::MemoryBlock packed(kPackedBytes);
    FillNoise(packed, 7u + w);
    auto a = Module1::DecodeUyVyInterlaced(packed, w, h);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->Width(), w);
    ASSERT_EQ(a->Height(), h);
    ExpectPackedFrame(packed, *a, w, h);

    fw::MemoryBlock planar(kPlanarBytes);
    FillNoise(planar, 99u + w);
    auto b = Module1::DecodeUyVyPlanar(planar, w, h);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Width(), w);
    ASSERT_EQ(b->Height(), h);
    ExpectPlanarFrame(planar, *b, w, h);
  }
}

// The frame decoders' results: narrowed to 656 without padding, else the cut
// narrowed by 1.0975; every pixel opaque.
TEST(TVFrames, OutputSizes) {
  const struct {
    int vPad, hPad, storedHeight, storedWidth, wantW, wantH;
  } cases[] = {
      {0, 0, 480, 720, 656, 480},
      {0, 8, 480, 720, 648, 480},
      {16, 0, 480, 720, 656, 464},
      {0, 0, 0, 0, 656, 480},     // no padding: the stored size plays no part
      {-3, -8, 480, 720, 656, 480}, // negative paddings are no padding
      {16, -8, 480, 720, 656, 464}, // a negative padding cuts nothing at its edge
      {0, 8, 480, 800, 648, 480},   // a rectangle past the right edge is clipped
      {4, 8, 500, 720, 648, 476},   // ... and past the bottom
  };
  fw::MemoryBlock packed = PackedFill({81, 90, 240});
  fw::MemoryBlock planar(kPlanarBytes);
  for (int64_t i = 0; i < 345600; ++i) planar.SetByte(i, 81);
  for (int64_t i = 345600; i < 432000; ++i) planar.SetByte(i, 90);
  for (int64_t i = 432000; i < kPlanarBytes; ++i) planar.SetByte(i, 240);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pad " << c.vPad << "/" << c.hPad << " stored " << c.storedHeight << "x"
                                    << c.storedWidth);
    for (bool isPlanar : {false, true}) {
      auto pic = isPlanar ? Module1::DrawUyVy_Nano07(planar, kW, kH, c.vPad, c.hPad, c.storedHeight, c.storedWidth)
                          : Module1::DrawUyVy_5g(packed, kW, kH, c.vPad, c.hPad, c.storedHeight, c.storedWidth);
      ASSERT_TRUE(pic) << (isPlanar ? "planar" : "packed");
      EXPECT_EQ(pic->Width(), c.wantW);
      EXPECT_EQ(pic->Height(), c.wantH);
      for (auto [x, y] : {std::pair{0, 0}, {pic->Width() - 1, pic->Height() - 1}, {pic->Width() / 2, 7}})
        EXPECT_TRUE(Near(Argb(*pic, x, y), 0xFFFF0000u)) << std::hex << Argb(*pic, x, y);
    }
  }
}

TEST(TVFrames, PaddingCutsLeftAndTop) {
  // Left 8 columns and top 16 rows white, the rest black: the cut leaves none
  // of the white border.
  fw::MemoryBlock block = PackedFill({16, 128, 128});
  auto frame = Module1::DecodeUyVyInterlaced(block, kW, kH);
  ASSERT_TRUE(frame);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x < 8 || y < 16) frame->RGBSurface().SetPixel(x, y, 0xFFFFFF);
  auto pic = Module1::CropAndScaleTVFrame(*frame, 16, 8, 480, 720);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 648);
  EXPECT_EQ(pic->Height(), 464);
  for (int y = 0; y < pic->Height(); ++y) EXPECT_TRUE(Near(Argb(*pic, 0, y), 0xFF000000u)) << y;
  for (int x = 0; x < pic->Width(); ++x) EXPECT_TRUE(Near(Argb(*pic, x, 0), 0xFF000000u)) << x;
}

TEST(TVFrames, NothingLeftAfterTheCut) {
  fw::MemoryBlock block = PackedFill({16, 128, 128});
  auto frame = Module1::DecodeUyVyInterlaced(block, kW, kH);
  ASSERT_TRUE(frame);
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, 480, 0, 480, 720));   // all rows cut
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, 0, 720, 480, 720));   // all columns cut
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, 500, 8, 480, 720));   // top below the frame
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, 0, 8, 480, -720));    // stored width left of the cut
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, 0, 8, 480, 9));       // one column: narrows to zero
  EXPECT_FALSE(Module1::CropAndScaleTVFrame(*frame, INT_MAX, INT_MAX, INT_MIN, INT_MIN));
  auto big = Module1::CropAndScaleTVFrame(*frame, 1, INT_MIN, INT_MAX, INT_MAX);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Width(), 656);
  EXPECT_EQ(big->Height(), 479);
}

TEST(TVFrames, ShortBlocksAndBadSizes) {
  EXPECT_FALSE(Module1::DrawUyVy_5g(fw::MemoryBlock(kPackedBytes - 1), kW, kH, 0, 0, 480, 720));
  EXPECT_TRUE(Module1::DrawUyVy_5g(fw::MemoryBlock(kPackedBytes), kW, kH, 0, 0, 480, 720));
  EXPECT_FALSE(Module1::DrawUyVy_Nano07(fw::MemoryBlock(kPlanarBytes - 1), kW, kH, 0, 0, 480, 720));
  EXPECT_TRUE(Module1::DrawUyVy_Nano07(fw::MemoryBlock(kPlanarBytes), kW, kH, 0, 0, 480, 720));
  // A planar frame always reads its chroma at the fixed planes, however small.
  EXPECT_FALSE(Module1::DecodeUyVyPlanar(fw::MemoryBlock(4000), 2, 2));
  // Taller frames run the chroma index past the planes, or (narrow) back
  // before the first one.
  EXPECT_FALSE(Module1::DecodeUyVyPlanar(fw::MemoryBlock(kPlanarBytes), kW, kH + 2));
  EXPECT_FALSE(Module1::DecodeUyVyPlanar(fw::MemoryBlock(4 * 1024 * 1024), 2, 4000));
  EXPECT_FALSE(Module1::DecodeUyVyInterlaced(fw::MemoryBlock(kPackedBytes), kW, kH + 1));
  // An odd width still reads whole groups.
  EXPECT_FALSE(Module1::DecodeUyVyInterlaced(fw::MemoryBlock(7), 1, 2));
  EXPECT_TRUE(Module1::DecodeUyVyInterlaced(fw::MemoryBlock(8), 1, 2));
  for (auto [w, h] : {std::pair{0, kH}, {kW, 0}, {-720, kH}, {kW, -480}}) {
    EXPECT_FALSE(Module1::DrawUyVy_5g(fw::MemoryBlock(kPackedBytes), w, h, 0, 0, 480, 720)) << w << "x" << h;
    EXPECT_FALSE(Module1::DrawUyVy_Nano07(fw::MemoryBlock(kPlanarBytes), w, h, 0, 0, 480, 720)) << w << "x" << h;
  }
}

// --- JPEG ----------------------------------------------------------------------

namespace {

// A 64 x 48 JPEG: left half red, right half blue.
std::string SampleJpeg() {
  fw::Picture pic(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) pic.RGBSurface().SetPixel(x, y, x < 32 ? 0xFF0000 : 0x0000FF);
  fw::JPEGExporter exporter;
  exporter.Quality = 95;
  return exporter.Export(pic);
}

}  // namespace

TEST(TVJpeg, OwnSizeWithoutPadding) {
  const std::string jpeg = SampleJpeg();
  ASSERT_FALSE(jpeg.empty());
  fw::MemoryBlock block = fw::MemoryBlock::FromString(jpeg + std::string(100, '\x55'));  // trailing bytes ignored
  auto pic = Module1::DrawJPEG_Nano08(block, 640, 480, static_cast<int32_t>(jpeg.size()), 0, 0, 480, 640);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 64);
  EXPECT_EQ(pic->Height(), 48);
  EXPECT_TRUE(Near(Argb(*pic, 4, 4), 0xFFFF0000u, 12)) << std::hex << Argb(*pic, 4, 4);
  EXPECT_TRUE(Near(Argb(*pic, 60, 44), 0xFF0000FFu, 12)) << std::hex << Argb(*pic, 60, 44);
}

TEST(TVJpeg, PaddingCutsWithoutScaling) {
  const std::string jpeg = SampleJpeg();
  fw::MemoryBlock block = fw::MemoryBlock::FromString(jpeg);
  const int32_t n = static_cast<int32_t>(jpeg.size());
  auto pic = Module1::DrawJPEG_Nano08(block, 640, 480, n, 8, 32, 48, 64);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 32);
  EXPECT_EQ(pic->Height(), 40);
  EXPECT_TRUE(Near(Argb(*pic, 2, 2), 0xFF0000FFu, 12)) << "the red half is cut away";
  // The stored size larger than the picture: clipped, not grown.
  pic = Module1::DrawJPEG_Nano08(block, 640, 480, n, 0, 4, 480, 640);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 60);
  EXPECT_EQ(pic->Height(), 48);
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(block, 640, 480, n, 48, 0, 48, 64));  // nothing left
}

TEST(TVJpeg, UndecodableShortAndDamaged) {
  const std::string jpeg = SampleJpeg();
  const int32_t n = static_cast<int32_t>(jpeg.size());
  fw::MemoryBlock noise(4096);
  FillNoise(noise, 3);
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(noise, 640, 480, 4096, 0, 0, 480, 640));
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(fw::MemoryBlock(0), 640, 480, 0, 0, 0, 480, 640));
  fw::MemoryBlock block = fw::MemoryBlock::FromString(jpeg);
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(block, 640, 480, n + 1, 0, 0, 480, 640)) << "length past the block";
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(block, 640, 480, -1, 0, 0, 480, 640));
  EXPECT_FALSE(Module1::DrawJPEG_Nano08(block, 640, 480, 10, 0, 0, 480, 640)) << "header only";
  // Cut short inside the scan: decoded as far as it goes, at full size. A
  // busy picture so that the scan is most of the file.
  fw::Picture busy(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) busy.RGBSurface().SetPixel(x, y, fw::RGB(x * 7, y * 13, (x ^ y) * 5));
  const std::string big = fw::JPEGExporter().Export(busy);
  ASSERT_GT(big.size(), 4000u);
  auto pic = Module1::DrawJPEG_Nano08(fw::MemoryBlock::FromString(big), 640, 480,
                                      static_cast<int32_t>(big.size() * 2 / 3), 0, 0, 480, 640);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 256);
  EXPECT_EQ(pic->Height(), 128);
}

// --- On cooperative threads ----------------------------------------------------------

namespace {

bool SamePixels(const fw::Picture& a, const fw::Picture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.RGBSurface().Row(y), b.RGBSurface().Row(y), size_t(a.Width()) * 4) != 0) return false;
  return true;
}

}  // namespace

// Two threads decoding at once switch inside each other's decodes; neither
// may see the other's work.
TEST(TVThreads, InterleavedDecodesAgree) {
  fw::MemoryBlock planar(kPlanarBytes);
  FillNoise(planar, 5);
  fw::MemoryBlock screen(77440);
  FillNoise(screen, 6);
  screen.LittleEndian = false;
  const auto wantFrame = Module1::DecodeUyVyPlanar(planar, kW, kH);
  const auto wantScreen = Module1::DrawRGB565_90(screen, 220, 176);
  ASSERT_TRUE(wantFrame && wantScreen);
  int framesOk = 0, screensOk = 0;
  auto frames = std::make_shared<FnThread>([&] {
    for (int i = 0; i < 60; ++i) framesOk += SamePixels(*Module1::DecodeUyVyPlanar(planar, kW, kH), *wantFrame);
  });
  auto screens = std::make_shared<FnThread>([&] {
    for (int i = 0; i < 300; ++i) screensOk += SamePixels(*Module1::DrawRGB565_90(screen, 220, 176), *wantScreen);
  });
  frames->Run();
  screens->Run();
  ASSERT_TRUE(fw::Thread::RunUntilIdle(20000));
  EXPECT_EQ(framesOk, 60);
  EXPECT_EQ(screensOk, 300);
}

namespace {

// A JPEG of w x h whose frame header then claims claimedW x claimedH.
std::string JpegClaiming(int w, int h, int claimedW, int claimedH) {
  fw::Picture pic(w, h);
  std::string bytes = fw::JPEGExporter().Export(pic);
  const size_t sof = bytes.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  bytes[sof + 5] = static_cast<char>(claimedH >> 8);
  bytes[sof + 6] = static_cast<char>(claimedH & 0xFF);
  bytes[sof + 7] = static_cast<char>(claimedW >> 8);
  bytes[sof + 8] = static_cast<char>(claimedW & 0xFF);
  return bytes;
}

}  // namespace

// A TV slot holds a TV frame: a JPEG claiming to be far larger is not decoded
// (it would have the decoder allocate hundreds of megabytes), a real one is.
TEST(JpegTVSlot, PicturesFarBeyondATVFrameAreRefused) {
  const struct {
    int w, h;
    bool decodes;
  } cases[] = {{720, 480, true}, {1440, 960, true}, {8000, 8000, false}, {20000, 10000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::string jpeg = JpegClaiming(16, 16, c.w, c.h);
    ASSERT_FALSE(jpeg.empty());
    fw::MemoryBlock block = fw::MemoryBlock::FromString(jpeg);
    auto pic = Module1::DrawJPEG_Nano08(block, 640, 480, static_cast<int32_t>(jpeg.size()), 0, 0, 0, 0);
    EXPECT_EQ(pic != nullptr, c.decodes);
    if (pic) {
      EXPECT_EQ(pic->Width(), c.w);
    }
  }
}

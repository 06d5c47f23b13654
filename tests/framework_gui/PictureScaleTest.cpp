// Picture::Scaled against an exact floating-point resampler, at every
// kernel level the machine has, plus the properties callers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/core/CpuFeatures.h"
#include "framework/paint/Picture.h"
#include "PixelHelpers.h"

namespace {

using fw::Picture;
using fw::Ref;
using fw::SimdLevel;

// A level above what the machine has runs the machine's best kernels.
constexpr SimdLevel kLevels[] = {SimdLevel::kPortable, SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};

Ref<Picture> Noise(int w, int h, uint32_t seed) {
  auto p = Picture::NewUninitialized(w, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = p->RGBSurface().Row(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = 0xFF000000u | (seed >> 8);
    }
  }
  return p;
}

struct Tap {
  int source;
  double weight;
};

// Exact weights of one axis: the covered source area when shrinking, linear
// between pixel centres when growing.
std::vector<std::vector<Tap>> AxisWeights(int from, int to) {
  std::vector<std::vector<Tap>> all(static_cast<size_t>(to));
  const double scale = double(from) / to;
  for (int x = 0; x < to; ++x) {
    auto& taps = all[x];
    if (from == to) {
      taps.push_back({x, 1.0});
    } else if (to < from) {
      const double lo = x * scale, hi = (x + 1) * scale;
      for (int s = static_cast<int>(lo); s < from && s < hi; ++s) {
        const double part = std::min<double>(s + 1, hi) - std::max<double>(s, lo);
        if (part > 0) taps.push_back({s, part / scale});
      }
    } else {
      const double c = std::clamp((x + 0.5) * scale - 0.5, 0.0, double(from - 1));
      const int s = static_cast<int>(c);
      taps.push_back({s, 1 - (c - s)});
      if (s + 1 < from) taps.push_back({s + 1, c - s});
    }
  }
  return all;
}

// Channels as doubles, horizontal pass first; columns [left, left + sw) of src.
std::vector<double> Reference(const Picture& src, int left, int sw, int dw, int dh) {
  const int sh = src.Height();
  const auto h = AxisWeights(sw, dw), v = AxisWeights(sh, dh);
  std::vector<double> mid(size_t(dw) * sh * 4), out(size_t(dw) * dh * 4);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* row = src.RGBSurface().Row(y);
    for (int x = 0; x < dw; ++x)
      for (const Tap& t : h[x])
        for (int c = 0; c < 4; ++c) mid[(size_t(y) * dw + x) * 4 + c] += t.weight * ((row[left + t.source] >> (8 * c)) & 0xFF);
  }
  for (int y = 0; y < dh; ++y)
    for (const Tap& t : v[y])
      for (int x = 0; x < dw; ++x)
        for (int c = 0; c < 4; ++c) out[(size_t(y) * dw + x) * 4 + c] += t.weight * mid[(size_t(t.source) * dw + x) * 4 + c];
  return out;
}

double Channel(const Picture& p, int x, int y, int c) { return (p.RGBSurface().Row(y)[x] >> (8 * c)) & 0xFF; }

// Largest distance between the picture and the reference, over all channels.
double Distance(const Picture& got, const std::vector<double>& want) {
  double worst = 0;
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(Channel(got, x, y, c) - want[(size_t(y) * got.Width() + x) * 4 + c]));
  return worst;
}

bool SamePixels(const Picture& a, const Picture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.RGBSurface().Row(y), a.RGBSurface().Row(y) + a.Width(), b.RGBSurface().Row(y))) return false;
  return true;
}

struct Size {
  int w, h, toW, toH;
};

std::ostream& operator<<(std::ostream& os, const Size& s) {
  return os << s.w << "x" << s.h << "->" << s.toW << "x" << s.toH;
}

// TV frames, widths around the vector lane counts, strong shrinking (long
// tap lists), growing, single pixels, and both directions at once.
const Size kSizes[] = {
    {720, 480, 656, 480}, {712, 480, 648, 480}, {8, 3, 7, 3},     {17, 5, 16, 5},   {33, 2, 31, 2},
    {16, 1, 15, 1},       {24, 2, 17, 2},       {9, 4, 23, 4},    {5, 1, 1, 1},     {1, 1, 9, 1},
    {1, 1, 1, 9},         {1, 1, 7, 5},         {640, 3, 37, 3},  {3000, 2, 3, 2},  {4, 480, 4, 240},
    {5, 33, 5, 100},      {7, 100, 7, 3},       {3, 2000, 3, 2},  {97, 61, 13, 200}, {50, 40, 150, 20},
    {31, 29, 8, 8},       {10, 10, 3, 7},       {2, 2, 40, 40},   {300, 200, 3, 2}, {3, 2, 300, 200},
    // An iOS thumbnail into its two thumbnail shapes; four taps a pixel into
    // as few pixels as four, and into a width that four does not divide.
    {120, 120, 50, 41},   {120, 120, 41, 41},   {11, 3, 4, 3},    {13, 3, 5, 3},    {100, 3, 40, 3},
};

class ResampleTest : public ::testing::TestWithParam<Size> {};

TEST_P(ResampleTest, MatchesTheExactFilterAtEveryKernelLevel) {
  const Size s = GetParam();
  auto src = Noise(s.w, s.h, static_cast<uint32_t>(s.w * 7919 + s.h));
  Ref<Picture> portable;
  {
    fw::SimdCeiling ceiling(SimdLevel::kPortable);
    portable = src->Scaled(s.toW, s.toH);
  }
  ASSERT_NE(portable, nullptr);
  ASSERT_EQ(portable->Width(), s.toW);
  ASSERT_EQ(portable->Height(), s.toH);
  // One pass rounds once; two passes round in between as well.
  const bool bothWays = s.w != s.toW && s.h != s.toH;
  EXPECT_LE(Distance(*portable, Reference(*src, 0, s.w, s.toW, s.toH)), bothWays ? 1.3 : 0.75);
  for (SimdLevel level : kLevels) {
    fw::SimdCeiling ceiling(level);
    auto got = src->Scaled(s.toW, s.toH);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(SamePixels(*got, *portable)) << "kernel level " << static_cast<int>(level);
  }
}

TEST_P(ResampleTest, FlatColourStaysFlatAndTheMaskComesAlong) {
  const Size s = GetParam();
  auto src = pixeltest::Filled(s.w, s.h, fw::RGB(37, 201, 90));
  src->Mask()->RGBSurface().SetPixel(0, 0, fw::RGB(0, 0, 0));  // made, black
  for (SimdLevel level : kLevels) {
    fw::SimdCeiling ceiling(level);
    auto got = src->Scaled(s.toW, s.toH);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(pixeltest::Count(*got, [](fw::Color c) { return c == fw::RGB(37, 201, 90); }), s.toW * s.toH);
    ASSERT_TRUE(got->HasMask());
    EXPECT_EQ(got->Mask()->Width(), s.toW);
    EXPECT_EQ(got->Mask()->Height(), s.toH);
    EXPECT_EQ(pixeltest::Count(*got->Mask(), [](fw::Color c) { return c == fw::RGB(0, 0, 0); }), s.toW * s.toH);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResampleTest, ::testing::ValuesIn(kSizes));

// Every channel value at every tap of the thumbnail sizes: a column (or row)
// of the source takes all 256 values of each channel over the three pictures,
// and each kernel gives the portable kernel's pixels, through Scaled and
// straight into a thumbnail alike. Each axis alone, then both.
TEST(ResampleThumbnailTest, EveryValueAtEveryTapGivesThePortablePixels) {
  struct Case {
    int w, h, toW, toH;
  };
  const Case cases[] = {{120, 9, 50, 9},   {120, 9, 41, 9},   {9, 120, 9, 41},   {9, 120, 9, 50},
                        {120, 120, 50, 41}, {120, 120, 41, 41}, {100, 9, 40, 9}};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "->" + std::to_string(c.toW) + "x" +
                   std::to_string(c.toH) + " picture " + std::to_string(k));
      auto src = Picture::NewUninitialized(c.w, c.h);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          // Odd steps along the long axis: 256 steps in a row give every value.
          const int along = c.w >= c.h ? x : y, across = c.w >= c.h ? y : x;
          const uint32_t t = static_cast<uint32_t>(along * 37 + (across + 9 * k) * 11 + k * 1031);
          const uint32_t b = (t * 11) & 0xFF, g = (t * 13 + 7) & 0xFF, r = (t * 29 + 101) & 0xFF;
          src->RGBSurface().Row(y)[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
      Ref<Picture> portable;
      auto into = [&](SimdLevel level) {
        fw::SimdCeiling ceiling(level);
        auto target = Picture::NewUninitialized(c.toW + 3, c.toH + 2);
        EXPECT_TRUE(src->ScaleInto(*target, 2, 1, c.toW, c.toH));
        return target->Cropped(2, 1, c.toW, c.toH);
      };
      {
        fw::SimdCeiling ceiling(SimdLevel::kPortable);
        portable = src->Scaled(c.toW, c.toH);
      }
      ASSERT_NE(portable, nullptr);
      for (SimdLevel level : kLevels) {
        fw::SimdCeiling ceiling(level);
        auto got = src->Scaled(c.toW, c.toH);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(SamePixels(*got, *portable)) << "kernel level " << static_cast<int>(level);
        EXPECT_TRUE(SamePixels(*into(level), *portable)) << "into, kernel level " << static_cast<int>(level);
      }
    }
  }
}

// A pixel that is not opaque among a thumbnail's taps is seen at every
// kernel level, wherever it lies, so each takes the same way round.
TEST(ResampleThumbnailTest, APixelThatIsNotOpaqueIsSeenWhereverItLies) {
  for (int at : {0, 1, 2, 3, 57, 116, 117, 118, 119}) {
    SCOPED_TRACE(at);
    auto src = Noise(120, 4, static_cast<uint32_t>(at));
    src->RGBSurface().Row(2)[at] &= 0x00FFFFFFu;
    Ref<Picture> portable;
    {
      fw::SimdCeiling ceiling(SimdLevel::kPortable);
      portable = src->Scaled(50, 4);
    }
    ASSERT_NE(portable, nullptr);
    EXPECT_LT(portable->RGBSurface().Row(2)[at * 50 / 120] >> 24, 0xFFu);
    for (SimdLevel level : kLevels) {
      fw::SimdCeiling ceiling(level);
      auto got = src->Scaled(50, 4);
      ASSERT_NE(got, nullptr);
      EXPECT_TRUE(SamePixels(*got, *portable)) << "kernel level " << static_cast<int>(level);
    }
  }
}

TEST(ResampleLimitsTest, FarBeyondTheFilterStillGivesTheSize) {
  auto src = pixeltest::Filled(9000, 2, fw::RGB(10, 20, 30));
  auto got = src->Scaled(1, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Width(), 1);
  EXPECT_EQ(got->Height(), 1);
  EXPECT_EQ(got->RGBSurface().Pixel(0, 0), fw::RGB(10, 20, 30));
  EXPECT_EQ(src->Scaled(-1, 4), nullptr);
  EXPECT_EQ(src->Scaled(4, 0), nullptr);
  auto same = src->Scaled(9000, 2);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->Width(), 9000);
}

struct Edge {
  int from, to;
  bool crossesAPixel;  // the edge falls inside a destination pixel, or is interpolated
};

std::ostream& operator<<(std::ostream& os, const Edge& e) { return os << e.from << "->" << e.to; }

class ResampleEdgeTest : public ::testing::TestWithParam<Edge> {};

// Black left half, white right half; also turned, for the vertical pass.
TEST_P(ResampleEdgeTest, EdgeIsSmoothAndSymmetric) {
  const Edge e = GetParam();
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "horizontal edge" : "vertical edge");
    const int across = 3;
    auto src = turned ? pixeltest::Filled(across, e.from, fw::RGB(0, 0, 0)) : pixeltest::Filled(e.from, across, fw::RGB(0, 0, 0));
    for (int i = e.from / 2; i < e.from; ++i)
      for (int j = 0; j < across; ++j) src->RGBSurface().SetPixel(turned ? j : i, turned ? i : j, fw::RGB(255, 255, 255));
    auto got = turned ? src->Scaled(across, e.to) : src->Scaled(e.to, across);
    ASSERT_NE(got, nullptr);
    auto at = [&](int i, int j) { return got->RGBSurface().Pixel(turned ? j : i, turned ? i : j); };
    bool grey = false;
    for (int j = 0; j < across; ++j)
      for (int i = 0; i < e.to; ++i) {
        const fw::Color c = at(i, j);
        ASSERT_EQ(c, at(i, 0)) << "differs across the edge at " << i;
        EXPECT_TRUE(fw::Red(c) == fw::Green(c) && fw::Green(c) == fw::Blue(c)) << i;
        if (i > 0) {
          EXPECT_GE(fw::Red(c), fw::Red(at(i - 1, j))) << "not monotonic at " << i;
        }
        EXPECT_NEAR(fw::Red(c) + fw::Red(at(e.to - 1 - i, j)), 255, 1) << "not symmetric at " << i;
        if (fw::Red(c) > 20 && fw::Red(c) < 235) grey = true;
      }
    EXPECT_EQ(at(0, 0), fw::RGB(0, 0, 0));
    EXPECT_EQ(at(e.to - 1, 0), fw::RGB(255, 255, 255));
    EXPECT_EQ(grey, e.crossesAPixel);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, ResampleEdgeTest,
                         ::testing::Values(Edge{720, 656, false}, Edge{720, 657, true}, Edge{100, 37, true},
                                           Edge{64, 5, true}, Edge{10, 33, true}, Edge{2, 8, true}));

TEST(ResampleMeanTest, RowMeanIsKept) {
  const Size sizes[] = {{720, 4, 656, 4}, {712, 4, 648, 4}, {640, 4, 331, 4}, {999, 4, 100, 4},
                        {3000, 2, 7, 2},  {50, 4, 173, 4},  {20, 6, 61, 6}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(::testing::PrintToString(s));
    auto src = Noise(s.w, s.h, 99);
    auto got = src->Scaled(s.toW, s.toH);
    ASSERT_NE(got, nullptr);
    for (int y = 0; y < s.h; ++y)
      for (int c = 0; c < 3; ++c) {
        double in = 0, out = 0;
        for (int x = 0; x < s.w; ++x) in += Channel(*src, x, y, c);
        for (int x = 0; x < s.toW; ++x) out += Channel(*got, x, y, c);
        EXPECT_NEAR(out / s.toW, in / s.w, 1.0) << "row " << y << " channel " << c;
      }
  }
}

// The TV decoders cut the padding off and narrow what is left.
TEST(ResampleCropTest, CropThenScaleFiltersTheColumnsCut) {
  auto frame = Noise(720, 480, 5);
  for (int left : {0, 4, 8}) {
    SCOPED_TRACE(left);
    auto cut = frame->Cropped(left, 0, 720 - left, 480);
    ASSERT_NE(cut, nullptr);
    const int target = static_cast<int>(cut->Width() / 1.0975);
    auto got = cut->Scaled(target, 480);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Width(), target);
    EXPECT_LE(Distance(*got, Reference(*frame, left, 720 - left, target, 480)), 0.75);
  }
}

// A cut shares its source's pixels until one of them is written to.
TEST(ResampleCropTest, CutAndSourceStayIndependent) {
  auto frame = Noise(720, 480, 11);
  const uint32_t before = frame->RGBSurface().Row(10)[20];
  auto cut = frame->Cropped(8, 2, 100, 50);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->RGBSurface().Row(8)[12], before);
  cut->RGBSurface().Row(8)[12] = 0xFF010203u;
  EXPECT_EQ(frame->RGBSurface().Row(10)[20], before);
  auto again = frame->Cropped(8, 2, 100, 50);
  frame->RGBSurface().SetPixel(20, 10, fw::RGB(9, 9, 9));
  EXPECT_EQ(again->RGBSurface().Row(8)[12], before);
  auto inner = again->Cropped(10, 8, 5, 5);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->RGBSurface().Row(0)[2], before);
  frame.reset();  // the cuts keep what they show
  EXPECT_EQ(inner->RGBSurface().Pixel(2, 0), before & 0xFFFFFFu);
}

// Large pixel memory is reused; a new picture must still start white.
TEST(ResampleMemoryTest, ReusedMemoryStartsWhite) {
  for (int round = 0; round < 3; ++round) {
    {
      auto used = Picture::NewUninitialized(720, 480);
      for (int y = 0; y < 480; ++y) std::fill_n(used->RGBSurface().Row(y), 720, 0x00123456u);
      auto scaled = used->Scaled(656, 480);
    }
    fw::Picture fresh(720, 480);
    EXPECT_EQ(pixeltest::Count(fresh, [](fw::Color c) { return c == fw::RGB(255, 255, 255); }), 720 * 480);
    EXPECT_EQ(fresh.RGBSurface().Row(479)[719] >> 24, 0xFFu);
  }
}

TEST(ResampleMaskTest, MaskIsScaledLikeThePicture) {
  auto src = Noise(40, 10, 3);
  auto mask = src->Mask();
  auto pattern = pixeltest::Filled(40, 10, fw::RGB(0, 0, 0));
  for (int y = 0; y < 10; ++y)
    for (int x = 25; x < 40; ++x) {
      mask->RGBSurface().SetPixel(x, y, fw::RGB(255, 255, 255));
      pattern->RGBSurface().SetPixel(x, y, fw::RGB(255, 255, 255));
    }
  auto got = src->Scaled(17, 5);
  ASSERT_NE(got, nullptr);
  ASSERT_TRUE(got->HasMask());
  EXPECT_TRUE(SamePixels(*got->Mask(), *pattern->Scaled(17, 5)));
  // Drawn, the left stays opaque and the right transparent.
  auto drawn = got->Copy();
  EXPECT_EQ(drawn->RGBSurface().Row(2)[0] >> 24, 0xFFu);
  EXPECT_EQ(drawn->RGBSurface().Row(2)[16] >> 24, 0u);
  EXPECT_FALSE(Noise(4, 4, 1)->Scaled(3, 3)->HasMask());
}

// Red everywhere, but a checkerboard of fully transparent green pixels in the
// last two rows: the green must not bleed into what is kept.
TEST(ResampleAlphaTest, TransparentColourDoesNotBleed) {
  const Size sizes[] = {{40, 6, 20, 6}, {40, 6, 40, 3}, {40, 6, 20, 3}, {40, 6, 80, 12}, {40, 6, 7, 1}};
  for (SimdLevel level : kLevels) {
    fw::SimdCeiling ceiling(level);
    for (const Size& s : sizes) {
      SCOPED_TRACE(::testing::PrintToString(s) + " at kernel level " + std::to_string(static_cast<int>(level)));
      auto src = pixeltest::Filled(s.w, s.h, fw::RGB(255, 0, 0));
      for (int y = s.h - 2; y < s.h; ++y)
        for (int x = (y & 1); x < s.w; x += 2) src->RGBSurface().Row(y)[x] = 0x0000FF00u;
      auto got = src->Scaled(s.toW, s.toH);
      ASSERT_NE(got, nullptr);
      int partial = 0;
      for (int y = 0; y < s.toH; ++y)
        for (int x = 0; x < s.toW; ++x) {
          const uint32_t v = got->RGBSurface().Row(y)[x];
          const uint32_t alpha = v >> 24;
          if (alpha < 255) ++partial;
          if (alpha < 64) continue;
          EXPECT_GE((v >> 16) & 0xFF, 250u) << x << "," << y;
          EXPECT_LE((v >> 8) & 0xFF, 4u) << x << "," << y;
        }
      EXPECT_GT(partial, 0);
    }
  }
}

TEST(NewUninitializedTest, GivesTheSizeOrNil) {
  auto p = Picture::NewUninitialized(7, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Width(), 7);
  EXPECT_EQ(p->Height(), 3);
  EXPECT_FALSE(p->HasMask());
  EXPECT_EQ(Picture::NewUninitialized(0, 3), nullptr);
  EXPECT_EQ(Picture::NewUninitialized(3, -1), nullptr);
}

// Packed pictures share blocks: each keeps its own pixels while the others
// of its block are written, dropped and replaced, and a block given back
// takes no living picture with it.
TEST(NewUninitializedTest, PackedPicturesKeepTheirPixelsWhileTheirNeighboursComeAndGo) {
  constexpr int kCount = 700;  // a few blocks' worth of thumbnails
  auto fill = [](Picture& p, uint32_t seed) {
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) p.RGBSurface().SetPixel(x, y, (seed * 7919u + y * 131u + x) & 0xFFFFFFu);
  };
  auto holds = [](const Picture& p, uint32_t seed) {
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x)
        if (p.RGBSurface().Pixel(x, y) != ((seed * 7919u + y * 131u + x) & 0xFFFFFFu)) return false;
    return true;
  };
  std::vector<fw::Ref<Picture>> pics;
  for (int i = 0; i < kCount; ++i) {
    pics.push_back(Picture::NewUninitializedPacked(50, 41));
    ASSERT_NE(pics.back(), nullptr);
    ASSERT_EQ(pics.back()->Width(), 50);
    ASSERT_EQ(pics.back()->Height(), 41);
    fill(*pics.back(), static_cast<uint32_t>(i));
  }
  // Every other one goes, then the first half; new ones take their place.
  for (int i = 0; i < kCount; i += 2) pics[i] = nullptr;
  for (int i = 0; i < kCount / 2; ++i) pics[i] = nullptr;
  for (int i = 0; i < kCount / 2; ++i) {
    pics[i] = Picture::NewUninitializedPacked(50, 41);
    fill(*pics[i], static_cast<uint32_t>(i + kCount));
  }
  for (int i = 0; i < kCount / 2; ++i) EXPECT_TRUE(holds(*pics[i], static_cast<uint32_t>(i + kCount))) << i;
  for (int i = kCount / 2; i < kCount; ++i)
    if (pics[i]) EXPECT_TRUE(holds(*pics[i], static_cast<uint32_t>(i))) << i;
  // A copy written to is a picture of its own: the packed one is unchanged.
  auto copy = pics[kCount - 1]->Copy();
  copy->RGBSurface().SetPixel(0, 0, 0x123456);
  EXPECT_TRUE(holds(*pics[kCount - 1], static_cast<uint32_t>(kCount - 1)));
  EXPECT_EQ(Picture::NewUninitializedPacked(0, 41), nullptr);
}

// Pictures announced take memory for that many; blocks whose pictures have
// all gone are taken again by the next ones. Whichever memory a picture
// gets, it keeps its own pixels while the others come, go and are written.
TEST(NewUninitializedTest, AnnouncedAndReusedPackedPicturesKeepTheirPixels) {
  auto pattern = [](int i, int x, int y) { return static_cast<uint32_t>(i) * 2654435761u + y * 977u + x; };
  auto fill = [&](Picture& p, int i) {
    for (int y = 0; y < p.Height(); ++y) {
      uint32_t* row = p.RGBSurface().Row(y);
      for (int x = 0; x < p.Width(); ++x) row[x] = pattern(i, x, y);
    }
  };
  auto holds = [&](const Picture& p, int i) {
    for (int y = 0; y < p.Height(); ++y) {
      const uint32_t* row = p.RGBSurface().Row(y);
      for (int x = 0; x < p.Width(); ++x)
        if (row[x] != pattern(i, x, y)) return false;
    }
    return true;
  };
  // A few announced, and one more than announced; then a library's worth
  // (several blocks), all dropped and made again, with some of the first kept.
  std::vector<fw::Ref<Picture>> few, many;
  Picture::ExpectPacked(3, 50, 41);
  for (int i = 0; i < 4; ++i) {
    few.push_back(Picture::NewUninitializedPacked(50, 41));
    ASSERT_NE(few.back(), nullptr);
    fill(*few.back(), i);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    many.clear();
    Picture::ExpectPacked(1500, 50, 41);
    for (int i = 0; i < 1500; ++i) {
      many.push_back(Picture::NewUninitializedPacked(50, 41));
      ASSERT_NE(many.back(), nullptr);
      fill(*many.back(), 100 + round * 1500 + i);
    }
    Picture::ExpectPacked(0, 50, 41);
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(holds(*many[i], 100 + round * 1500 + i)) << i;
    few[round] = nullptr;
  }
  EXPECT_TRUE(holds(*few[3], 3));
}

}  // namespace

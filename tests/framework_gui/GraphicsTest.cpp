/*
 * Draws on small in-memory pictures and checks the result pixel by pixel. Most tests set ForeColor
 * on a picture's Graphics, draw, then hand a colour test to Count for the number of matching
 * pixels and to Bounds for their extent, whose right and bottom are inclusive. Colour and text
 * size are state kept on the Graphics, so they must be set before the call that uses them.
 * Rectangles and lines run over tables of cases, while the text tests compare ink with measured
 * widths or with a second drawing.
 */
#include "framework/paint/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/paint/Picture.h"
#include "PixelHelpers.h"

namespace {

using fw::RGB;
using pixeltest::Bounds;
using pixeltest::Count;
using pixeltest::Filled;

constexpr fw::Color kWhite = RGB(255, 255, 255);
constexpr fw::Color kInk = RGB(200, 30, 60);

// Matches the exact colour only, so a pixel blended with the background does not count as ink.
bool IsInk(fw::Color c) { return c == kInk; }

struct RectCase {
  int x, y, w, h;
};

class GraphicsRectTest : public ::testing::TestWithParam<RectCase> {
 protected:
  // gtest builds a new fixture for each case, so every case starts on an unmarked picture. The
  // size equals the first RectCase, which therefore reaches all four edges.
  fw::Picture pic{20, 16};
};

TEST_P(GraphicsRectTest, FillRectCoversExactlyWidthByHeight) {
  const auto& c = GetParam();
  auto& g = pic.Graphics();
  g.ForeColor = kInk;
  g.FillRect(c.x, c.y, c.w, c.h);
  // Count and bounds are needed together: a shifted shape has the right count, and one with holes
  // can have the right bounds. For {3, 2, 5, 4} that is 20 pixels, with right 7 and bottom 5.
  EXPECT_EQ(Count(pic, IsInk), c.w * c.h);
  auto b = Bounds(pic, IsInk);
  EXPECT_EQ(b.left, c.x);
  EXPECT_EQ(b.top, c.y);
  EXPECT_EQ(b.right, c.x + c.w - 1);
  EXPECT_EQ(b.bottom, c.y + c.h - 1);
}

TEST_P(GraphicsRectTest, DrawRectIsAOnePixelFrameInsideTheBounds) {
  const auto& c = GetParam();
  auto& g = pic.Graphics();
  g.ForeColor = kInk;
  g.DrawRect(c.x, c.y, c.w, c.h);
  // The four sides share their corners, hence the 4 taken off: 5 by 4 gives 10 + 8 - 4 = 14. A
  // shape one pixel thick has no separate sides, and the formula would give 18 for 10 by 1, so its
  // area is used instead.
  int frame = (c.w == 1 || c.h == 1) ? c.w * c.h : 2 * c.w + 2 * c.h - 4;
  EXPECT_EQ(Count(pic, IsInk), frame);
  auto b = Bounds(pic, IsInk);
  EXPECT_EQ(b.left, c.x);
  EXPECT_EQ(b.top, c.y);
  EXPECT_EQ(b.right, c.x + c.w - 1);
  EXPECT_EQ(b.bottom, c.y + c.h - 1);
  // Only a frame more than two pixels wide and high has an inside, and (x + 1, y + 1) is its first
  // pixel.
  if (c.w > 2 && c.h > 2) {
    EXPECT_EQ(pic.RGBSurface().Pixel(c.x + 1, c.y + 1), kWhite);
  }
}

// The whole picture, an ordinary rectangle, a single pixel, a single row, and a 2 by 2 frame that
// is all border.
INSTANTIATE_TEST_SUITE_P(Rects, GraphicsRectTest,
                         ::testing::Values(RectCase{0, 0, 20, 16}, RectCase{3, 2, 5, 4}, RectCase{7, 7, 1, 1},
                                           RectCase{1, 4, 10, 1}, RectCase{2, 2, 2, 2}));

TEST(GraphicsTest, EmptyAndClippedRectsDrawOnlyWhatIsInside) {
  fw::Picture pic(10, 10);
  auto& g = pic.Graphics();
  g.ForeColor = kInk;
  // A zero width or a negative height draws nothing; the rectangle is not flipped to make it
  // positive.
  g.FillRect(2, 2, 0, 5);
  g.FillRect(2, 2, 5, -1);
  EXPECT_EQ(Count(pic, IsInk), 0);
  // Covers -3 to 1 on both axes, of which 0 to 1 lies on the picture: 2 by 2, so 4 pixels.
  g.FillRect(-3, -3, 5, 5);
  EXPECT_EQ(Count(pic, IsInk), 4);
  // Covers 8 to 17, clipped to 8 and 9. These 4 pixels do not overlap the earlier 4, so the total
  // is 8.
  g.FillRect(8, 8, 10, 10);
  EXPECT_EQ(Count(pic, IsInk), 8);
}

struct LineCase {
  int x1, y1, x2, y2;
};

class GraphicsLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(GraphicsLineTest, LineIncludesBothEndPointsAndOnePixelPerStep) {
  const auto& c = GetParam();
  fw::Picture pic(16, 16);
  auto& g = pic.Graphics();
  g.ForeColor = kInk;
  g.DrawLine(c.x1, c.y1, c.x2, c.y2);
  EXPECT_EQ(pic.RGBSurface().Pixel(c.x1, c.y1), kInk);
  EXPECT_EQ(pic.RGBSurface().Pixel(c.x2, c.y2), kInk);
  // The longer axis advances one pixel per step, so {12, 1, 2, 5} with distances 10 and 4 has 11
  // pixels, and a line from a point to itself has 1.
  int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
  EXPECT_EQ(Count(pic, IsInk), steps + 1);
  auto b = Bounds(pic, IsInk);
  EXPECT_EQ(b.left, std::min(c.x1, c.x2));
  EXPECT_EQ(b.right, std::max(c.x1, c.x2));
  EXPECT_EQ(b.top, std::min(c.y1, c.y2));
  EXPECT_EQ(b.bottom, std::max(c.y1, c.y2));
}

// Both directions along a row, a column, a diagonal, a shallow slope, a single point and a steep
// upward slope.
INSTANTIATE_TEST_SUITE_P(Lines, GraphicsLineTest,
                         ::testing::Values(LineCase{1, 1, 9, 1}, LineCase{9, 1, 1, 1}, LineCase{3, 2, 3, 12},
                                           LineCase{0, 0, 10, 10}, LineCase{12, 1, 2, 5}, LineCase{4, 4, 4, 4},
                                           LineCase{1, 14, 6, 0}));

TEST(GraphicsTest, DrawPictureAtNaturalSize) {
  auto target = Filled(10, 8, kWhite);
  auto src = Filled(3, 2, kInk);
  target->Graphics().DrawPicture(*src, 4, 5);
  EXPECT_EQ(Count(*target, IsInk), 6);
  auto b = Bounds(*target, IsInk);
  // A 3 by 2 source placed at (4, 5) fills columns 4 to 6 and rows 5 to 6.
  EXPECT_EQ(b.left, 4);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 6);
  EXPECT_EQ(b.bottom, 6);
}

TEST(GraphicsTest, DrawPictureSourceRectIntoDestRect) {
  // Four 4x4 quadrants: red, green / blue, black.
  fw::Picture src(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      src.RGBSurface().SetPixel(x, y, y < 4 ? (x < 4 ? RGB(255, 0, 0) : RGB(0, 255, 0)) : (x < 4 ? RGB(0, 0, 255) : 0));
  auto target = Filled(20, 20, kWhite);
  auto& g = target->Graphics();
  // The first four numbers are the destination rectangle and the last four the source rectangle,
  // each as x, y, width, height.
  g.DrawPicture(src, 1, 1, 4, 4, 4, 0, 4, 4);    // green quadrant, same size
  g.DrawPicture(src, 10, 10, 8, 8, 0, 4, 4, 4);  // blue quadrant, doubled
  EXPECT_EQ(Count(*target, [](fw::Color c) { return c == RGB(0, 255, 0); }), 16);
  EXPECT_EQ(Bounds(*target, [](fw::Color c) { return c == RGB(0, 255, 0); }).left, 1);
  // Accepts nearly blue pixels, so slight blending from the scaling does not shrink the bounds.
  // White fails on its red part and green on its blue part.
  auto blue = Bounds(*target, [](fw::Color c) { return fw::Blue(c) > 200 && fw::Red(c) < 60; });
  EXPECT_EQ(blue.left, 10);
  EXPECT_EQ(blue.top, 10);
  EXPECT_EQ(blue.right, 17);
  EXPECT_EQ(blue.bottom, 17);
  // Three pixels into the doubled quadrant, which falls on source pixel (1, 5), well inside the
  // blue area, so the colour must be pure.
  EXPECT_EQ(target->RGBSurface().Pixel(13, 13), RGB(0, 0, 255));
  EXPECT_EQ(target->RGBSurface().Pixel(18, 18), kWhite);
}

TEST(GraphicsTest, DrawPictureHonoursTheMaskOfTheSource) {
  auto src = Filled(4, 1, kInk);
  // White in the mask means transparent. The colour set here must still hold in the next call, so
  // Mask() and Graphics() have to lead to the same drawing state each time.
  src->Mask()->Graphics().ForeColor = kWhite;
  src->Mask()->Graphics().FillRect(2, 0, 2, 1);  // right half transparent
  auto target = Filled(4, 1, RGB(1, 2, 3));
  target->Graphics().DrawPicture(*src, 0, 0, 4, 1, 0, 0, 4, 1);
  EXPECT_EQ(target->RGBSurface().Pixel(1, 0), kInk);
  EXPECT_EQ(target->RGBSurface().Pixel(2, 0), RGB(1, 2, 3));
  EXPECT_EQ(target->RGBSurface().Pixel(3, 0), RGB(1, 2, 3));
}

TEST(GraphicsTest, DrawingLeavesDirectPixelAccessWorking) {
  // Rows handed out between drawing calls stay the picture's pixels.
  fw::Picture pic(4, 4);
  pic.Graphics().ForeColor = kInk;
  pic.Graphics().FillRect(0, 0, 2, 2);
  // Writes the raw 32-bit value with its top byte set, while Pixel is expected to read back the
  // plain RGB colour.
  pic.RGBSurface().Row(3)[3] = 0xFF000000u | RGB(9, 9, 9);
  // Drawing after the raw write would show up a Graphics that keeps its own copy of the pixels and
  // puts it back over row 3.
  pic.Graphics().FillRect(2, 2, 1, 1);
  EXPECT_EQ(pic.RGBSurface().Pixel(3, 3), RGB(9, 9, 9));
  EXPECT_EQ(pic.RGBSurface().Pixel(2, 2), kInk);
  EXPECT_EQ(pic.Graphics().Width(), 4);
  EXPECT_EQ(pic.Graphics().Pixel(1, 1), kInk);
}

class GraphicsTextTest : public ::testing::Test {
 protected:
  static constexpr int kBase = 30;
  // Draws text in black on a fresh white picture.
  fw::Ref<fw::Picture> Draw(const std::string& text, int width = 0, bool condense = false) {
    auto p = Filled(300, 50, kWhite);
    auto& g = p->Graphics();
    g.TextSize = 16;
    g.ForeColor = RGB(0, 0, 0);
    // A width of 0 sets no limit, which is why the tests can use Draw("HHHH") as the uncut
    // reference.
    g.DrawString(text, 10, kBase, width, condense);
    return p;
  }
  // Walks the size of a only, so b must be at least as large. Pictures from Draw are all 300 by
  // 50.
  static bool SamePixels(const fw::Picture& a, const fw::Picture& b) {
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.RGBSurface().Pixel(x, y) != b.RGBSurface().Pixel(x, y)) return false;
    return true;
  }
};

TEST_F(GraphicsTextTest, TextSitsOnItsBaselineWithinItsWidth) {
  auto p = Draw("HHHH");
  auto ink = Bounds(*p, pixeltest::Dark);
  ASSERT_FALSE(ink.Empty());
  // Used for measuring only. Its TextSize must match the one in Draw, or the widths would not
  // apply to the drawn text.
  fw::Picture probe(1, 1);
  probe.Graphics().TextSize = 16;
  EXPECT_LE(ink.bottom, kBase);  // no descender in "H"
  EXPECT_GE(ink.top, kBase - probe.Graphics().TextAscent());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + probe.Graphics().StringWidth("HHHH"));
}

TEST_F(GraphicsTextTest, TooLongTextIsCutBetweenCharacters) {
  fw::Picture probe(1, 1);
  probe.Graphics().TextSize = 16;
  int four = probe.Graphics().StringWidth("HHHH");
  // Makes sure the limit of four + 2 below really is too narrow for all eight letters.
  ASSERT_GT(probe.Graphics().StringWidth("HHHHHHHH"), four + 4);
  // Room for four and a bit: exactly the first four are drawn.
  auto cut = Draw("HHHHHHHH", four + 2);
  EXPECT_TRUE(SamePixels(*cut, *Draw("HHHH")));
  // Text that fits is drawn whole.
  EXPECT_TRUE(SamePixels(*Draw("HHHH", four + 40), *Draw("HHHH")));
}

TEST_F(GraphicsTextTest, CondensedTextEndsWithAnEllipsisInsideTheWidth) {
  fw::Picture probe(1, 1);
  probe.Graphics().TextSize = 16;
  int natural = probe.Graphics().StringWidth("HHHHHHHH");
  // Half the natural width cannot hold the text, so condensing has to take effect.
  int width = natural / 2;
  auto p = Draw("HHHHHHHH", width, true);
  auto ink = Bounds(*p, pixeltest::Dark);
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(ink.right, 10 + width);
  // Not the plain cut: the last letters give way to the ellipsis.
  EXPECT_FALSE(SamePixels(*p, *Draw("HHHHHHHH", width, false)));
  // Text that fits is drawn whole.
  EXPECT_TRUE(SamePixels(*Draw("HHHH", natural, true), *Draw("HHHH")));
}

TEST(GraphicsTest, TextMetricsFollowTheSizeInPixels) {
  fw::Picture pic(1, 1);
  auto& g = pic.Graphics();
  g.TextSize = 10;
  // Taken before the size changes. The size then triples but the checks ask only for more than
  // double, which leaves room for rounding.
  int h10 = g.TextHeight(), a10 = g.TextAscent(), w10 = g.StringWidth("Kestrova");
  g.TextSize = 30;
  EXPECT_GT(g.TextHeight(), 2 * h10);
  EXPECT_GT(g.TextAscent(), 2 * a10);
  EXPECT_GT(g.StringWidth("Kestrova"), 2 * w10);
  EXPECT_LT(g.TextAscent(), g.TextHeight());
  EXPECT_EQ(g.StringWidth(""), 0);
  g.TextSize = 0;  // the default size
  EXPECT_GT(g.TextHeight(), 0);
}

TEST(GraphicsTest, RoundRectsStayInsideTheirBounds) {
  fw::Picture pic(30, 20);
  auto& g = pic.Graphics();
  g.ForeColor = kInk;
  g.FillRoundRect(5, 5, 20, 10, 10, 10);
  // Each side needs at least one pixel of full ink to reach these bounds: 5 + 20 - 1 = 24 and 5 +
  // 10 - 1 = 14.
  auto fill = Bounds(pic, IsInk);
  EXPECT_EQ(fill.left, 5);
  EXPECT_EQ(fill.top, 5);
  EXPECT_EQ(fill.right, 24);
  EXPECT_EQ(fill.bottom, 14);
  EXPECT_EQ(pic.RGBSurface().Pixel(5, 5), kWhite);  // the corner is rounded off
  fw::Picture frame(30, 20);
  frame.Graphics().ForeColor = kInk;
  frame.Graphics().DrawRoundRect(5, 5, 20, 10, 10, 10);
  auto b = Bounds(frame, IsInk);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 24);
  EXPECT_EQ(b.bottom, 14);
  // The middle of the shape stays white, so only the outline was drawn.
  EXPECT_EQ(frame.RGBSurface().Pixel(15, 10), kWhite);
}

}  // namespace

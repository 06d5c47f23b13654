/*
 * Checks pictures from creation through masks, channel tables, scaling, cropping and decoding to
 * opening files, mostly by reading single pixels back. Small uniform pictures come from the
 * pixeltest helpers, so an expected colour or pixel count can be worked out by hand. Scaling and
 * cropping run as parameterised suites over tables of cases. The file tests work in a temporary
 * directory of their own and remove what they made at the end; a failed ASSERT returns early and
 * leaves it behind.
 */
#include "framework/paint/Picture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/FolderItem.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Jpeg.h"
#include "PixelHelpers.h"

namespace {

using fw::RGB;
using pixeltest::Filled;

TEST(PictureTest, NewPictureIsWhiteOpaqueAndMaskless) {
  fw::Picture p(3, 2);
  EXPECT_EQ(p.Width(), 3);
  EXPECT_EQ(p.Height(), 2);
  EXPECT_EQ(p.Depth(), 32);
  EXPECT_EQ(p.RGBSurface().Pixel(2, 1), RGB(255, 255, 255));
  // Row gives the raw 32-bit words, whose top byte is the alpha; 0xFF there means opaque.
  EXPECT_EQ(p.RGBSurface().Row(1)[2] >> 24, 0xFFu);
  EXPECT_FALSE(p.HasMask());
}

TEST(PictureTest, PixelOutsideReadsBlackAndWritesNothing) {
  auto p = Filled(2, 2, RGB(10, 20, 30));
  // Both writes miss the width of 2 by one column. Had x = 2 run on into the next row, it would
  // have changed (0, 1) and the count below would be 3, not 4.
  p->RGBSurface().SetPixel(-1, 0, RGB(255, 0, 0));
  p->RGBSurface().SetPixel(2, 0, RGB(255, 0, 0));
  EXPECT_EQ(p->RGBSurface().Pixel(5, 5), 0u);
  EXPECT_EQ(pixeltest::Count(*p, [](fw::Color c) { return c == RGB(10, 20, 30); }), 4);
}

TEST(PictureTest, MaskIsMadeBlackOnFirstUseAndKept) {
  fw::Picture p(4, 3);
  auto m = p.Mask();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(p.HasMask());
  EXPECT_EQ(m->Width(), 4);
  EXPECT_EQ(m->Height(), 3);
  EXPECT_EQ(m->RGBSurface().Pixel(3, 2), RGB(0, 0, 0));
  // The second call must hand back the same object, or drawing done on the mask through an earlier
  // pointer would be lost.
  EXPECT_EQ(p.Mask(), m);
}

// A red picture over blue, through a mask of black, white and grey columns.
TEST(PictureTest, MaskGreyLevelsGiveOpaqueTransparentAndPartial) {
  auto red = Filled(3, 1, RGB(255, 0, 0));
  auto mask = red->Mask();
  mask->RGBSurface().SetPixel(0, 0, RGB(0, 0, 0));
  mask->RGBSurface().SetPixel(1, 0, RGB(255, 255, 255));
  mask->RGBSurface().SetPixel(2, 0, RGB(128, 128, 128));
  auto target = Filled(3, 1, RGB(0, 0, 255));
  target->Graphics().DrawPicture(*red, 0, 0);
  EXPECT_EQ(target->RGBSurface().Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(target->RGBSurface().Pixel(1, 0), RGB(0, 0, 255));
  fw::Color mixed = target->RGBSurface().Pixel(2, 0);
  // Mask grey is transparency: 128 leaves an opacity of 127 out of 255, so red comes to about 127
  // and the blue beneath keeps about 128. The tolerance of 3 leaves room for rounding in the
  // blend.
  EXPECT_NEAR(fw::Red(mixed), 127, 3);
  EXPECT_NEAR(fw::Blue(mixed), 128, 3);
  // The picture's own pixels are untouched by its mask.
  EXPECT_EQ(red->RGBSurface().Pixel(1, 0), RGB(255, 0, 0));
}

TEST(PictureTest, CopyCarriesTheMaskAsAlpha) {
  auto p = Filled(2, 1, RGB(0, 255, 0));
  // Only pixel 1 is painted white. Pixel 0 keeps the black a new mask starts with, and so must
  // come out opaque in the copy.
  p->Mask()->RGBSurface().SetPixel(1, 0, RGB(255, 255, 255));
  auto c = p->Copy();
  EXPECT_EQ(c->RGBSurface().Row(0)[0] >> 24, 0xFFu);
  EXPECT_EQ(c->RGBSurface().Row(0)[1] >> 24, 0u);
}

TEST(PictureTest, TransformMapsEachChannelThroughItsTable) {
  auto p = Filled(2, 2, RGB(100, 150, 200));
  p->RGBSurface().SetPixel(1, 1, RGB(0, 255, 10));
  uint8_t r[256], g[256], b[256];
  for (int i = 0; i < 256; ++i) {
    // Three different curves, so that swapped channels show up: (100, 150, 200) becomes 255 - 100
    // = 155, 150 / 2 = 75 and 200 - 50 = 150.
    r[i] = static_cast<uint8_t>(255 - i);
    g[i] = static_cast<uint8_t>(i / 2);
    b[i] = static_cast<uint8_t>(i < 50 ? 0 : i - 50);
  }
  p->RGBSurface().Transform(r, g, b);
  EXPECT_EQ(p->RGBSurface().Pixel(0, 0), RGB(155, 75, 150));
  // The ends of the tables: red 0 gives 255, green 255 gives 127 by integer division, and blue 10
  // is below 50 and gives 0.
  EXPECT_EQ(p->RGBSurface().Pixel(1, 1), RGB(255, 127, 0));
  EXPECT_EQ(p->RGBSurface().Row(1)[1] >> 24, 0xFFu);  // alpha untouched
}

struct ScaleCase {
  int w, h, toW, toH;
};

class PictureScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PictureScaleTest, ScalesToExactlyTheSizeAsked) {
  const auto& c = GetParam();
  auto p = Filled(c.w, c.h, RGB(40, 80, 120));
  // The call is made for its side effect: it creates the mask that the scaled picture must then
  // carry at the new size.
  p->Mask();
  auto s = p->Scaled(c.toW, c.toH);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), c.toW);
  EXPECT_EQ(s->Height(), c.toH);
  // A uniform picture stays uniform however it is resampled.
  EXPECT_EQ(pixeltest::Count(*s, [](fw::Color x) { return x == RGB(40, 80, 120); }), c.toW * c.toH);
  ASSERT_TRUE(s->HasMask());
  EXPECT_EQ(s->Mask()->Width(), c.toW);
}

// Covers narrowing at an unchanged height, shrinking by a different factor each way, and enlarging
// a single pixel, which has no neighbours to blend with.
INSTANTIATE_TEST_SUITE_P(Sizes, PictureScaleTest,
                         ::testing::Values(ScaleCase{720, 480, 656, 480}, ScaleCase{10, 10, 3, 7}, ScaleCase{1, 1, 50, 41},
                                           ScaleCase{712, 480, 648, 480}));

TEST(PictureTest, ScaleSmoothsBetweenPixels) {
  auto p = Filled(2, 1, RGB(0, 0, 0));
  p->RGBSurface().SetPixel(1, 0, RGB(255, 255, 255));
  auto s = p->Scaled(8, 1);
  // The source holds only 0 and 255, so copying the nearest pixel could never give a red between
  // 20 and 235. One such value proves that neighbours were blended.
  bool sawGrey = false;
  for (int x = 0; x < 8; ++x) {
    int r = fw::Red(s->RGBSurface().Pixel(x, 0));
    if (r > 20 && r < 235) sawGrey = true;
  }
  EXPECT_TRUE(sawGrey);
  EXPECT_EQ(p->Scaled(0, 5), nullptr);
}

// A wantW of 0 means that no picture is expected at all; wantH, firstX and firstY are then not
// looked at.
struct CropCase {
  int left, top, width, height;
  int wantW, wantH;
  int firstX, firstY;  // source pixel that lands at (0, 0)
};

class PictureCropTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(PictureCropTest, CropIsClippedToThePicture) {
  const auto& c = GetParam();
  fw::Picture p(6, 4);
  // Each pixel encodes its own position, red as x * 10 and green as y * 10, so the pixel that
  // lands at (0, 0) tells where the crop began: source (4, 2) reads as (40, 20, 0).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) p.RGBSurface().SetPixel(x, y, RGB(x * 10, y * 10, 0));
  auto r = p.Cropped(c.left, c.top, c.width, c.height);
  if (c.wantW == 0) {
    EXPECT_EQ(r, nullptr);
    return;
  }
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Width(), c.wantW);
  EXPECT_EQ(r->Height(), c.wantH);
  EXPECT_EQ(r->RGBSurface().Pixel(0, 0), RGB(c.firstX * 10, c.firstY * 10, 0));
}

// The wanted sizes are the overlap with the 6 by 4 picture. The second case spans columns -2 to 1
// and rows -1 to 1, of which columns 0 to 1 and rows 0 to 1 remain: 2 by 2 from (0, 0).
INSTANTIATE_TEST_SUITE_P(Rects, PictureCropTest,
                         ::testing::Values(CropCase{1, 1, 2, 2, 2, 2, 1, 1},     // inside
                                           CropCase{-2, -1, 4, 3, 2, 2, 0, 0},   // over the top left
                                           CropCase{4, 2, 10, 10, 2, 2, 4, 2},   // over the bottom right
                                           CropCase{0, 0, 6, 4, 6, 4, 0, 0},     // all of it
                                           CropCase{6, 0, 3, 3, 0, 0, 0, 0},     // beside it
                                           CropCase{2, 2, 0, 1, 0, 0, 0, 0},     // empty
                                           CropCase{-5, -5, 3, 3, 0, 0, 0, 0}));  // before it

TEST(PictureTest, FromEncodedRejectsGarbage) {
  EXPECT_EQ(fw::Picture::FromEncoded("not a picture"), nullptr);
  EXPECT_EQ(fw::Picture::FromEncoded(""), nullptr);
}

}  // namespace

// A file is read by what it holds, whatever its name says: a PNG file (the
// program's own pictures) and a JPEG one, each under both names and none.
TEST(PictureTest, OpenReadsAFileByWhatItHolds) {
  // A writable array, because mkdtemp replaces the X's in place with the name it made.
  char dir[] = "/tmp/kp-picture-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  auto src = Filled(7, 5, RGB(200, 40, 90));
  const std::string png = std::string(dir) + "/made.png";
  ASSERT_TRUE(src->SaveAsPNG(fw::FolderItem(png)));
  std::string pngBytes;
  {
    std::ifstream in(png, std::ios::binary);
    pngBytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string jpegBytes = fw::JPEGExporter().Export(*src);
  ASSERT_FALSE(jpegBytes.empty());
  struct Case {
    const char* name;
    const std::string* bytes;
  };
  const Case cases[] = {{"a.png", &pngBytes}, {"a.jpg", &pngBytes}, {"a", &pngBytes},
                        {"b.jpg", &jpegBytes}, {"b.png", &jpegBytes}, {"b", &jpegBytes}};
  for (const Case& c : cases) {
    const std::string path = std::string(dir) + "/" + c.name;
    {
      // The inner block closes the stream, so the bytes are in the file before Open reads it.
      std::ofstream out(path, std::ios::binary);
      out << *c.bytes;
    }
    auto got = fw::Picture::Open(fw::FolderItem(path));
    ASSERT_NE(got, nullptr) << c.name;
    EXPECT_EQ(got->Width(), 7) << c.name;
    EXPECT_EQ(got->Height(), 5) << c.name;
    // Compares addresses to tell which encoding was written. JPEG is lossy, so the exact colour is
    // asked only of the PNG bytes.
    if (c.bytes == &pngBytes) {
      EXPECT_EQ(got->RGBSurface().Pixel(3, 2), RGB(200, 40, 90)) << c.name;
    }
    ::unlink(path.c_str());
  }
  // Cut short, it is no picture.
  const std::string cut = std::string(dir) + "/cut.png";
  {
    std::ofstream out(cut, std::ios::binary);
    // Twelve bytes hold the 8-byte PNG signature and the length field of the first chunk: the
    // start looks right, but no image header follows.
    out << pngBytes.substr(0, 12);
  }
  EXPECT_EQ(fw::Picture::Open(fw::FolderItem(cut)), nullptr);
  ::unlink(cut.c_str());
  ::unlink(png.c_str());
  ::rmdir(dir);
}

// Opening a picture file by name must not block on a pipe with no writer nor
// read a device for ever: neither is a picture.
TEST(PictureTest, OpenRefusesWhatIsNotARegularFile) {
  char dir[] = "/tmp/kp-picture-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  // The name ends like a picture's, so only the kind of file can be the reason to refuse it.
  const std::string fifo = std::string(dir) + "/pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(fw::Picture::Open(fw::FolderItem(fifo)), nullptr);
  EXPECT_EQ(fw::Picture::Open(fw::FolderItem("/dev/zero")), nullptr);
  EXPECT_EQ(fw::Picture::Open(fw::FolderItem(dir)), nullptr);
  ::unlink(fifo.c_str());
  ::rmdir(dir);
}

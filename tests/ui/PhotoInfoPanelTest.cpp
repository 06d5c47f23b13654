// The photo information panel: the resolution line chosen by the library's
// stored versions, the name, date and rating lines, the fixed lines while no
// library is shown, and the colour and one-line fit of what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "framework/paint/Color.h"
#include "framework/core/Date.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/paint/RGBSurface.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/ui/LoadedTables.h"
#include "tests/ui/ScopedEnv.h"
#include "ui/MainWindow.h"

namespace {

constexpr fw::Color kWhite = fw::RGB(255, 255, 255);
constexpr fw::Color kRed = fw::RGB(220, 0, 0);

// These lines expect the Original and Digitized labels even with the iOS flag set. The Created and
// Modified labels belong only to a photo that can be shown.
const std::vector<std::string> kFixedLines = {"Name: Unknown", "Resolution Available: Unknown",
                                              "Original Date: Unknown", "Digitized Date: Unknown", "Rating: Unknown"};

// Gives a picture that matters for its size alone. PaintInto fills its own white before drawing,
// and the resolution tests read only width and height.
fw::Ref<fw::Picture> Sized(int w, int h) { return std::make_shared<fw::Picture>(w, h); }

// The fields of a variant record the panel reads.
struct Record {
  // The order is format, bytes, vertical padding, horizontal padding, height, width. Height comes
  // before width, so {1, 691200, 0, 0, 480, 720} is a frame 720 wide and 480 high.
  int32_t format, bytes, vpad, hpad, height, width;
};
// Writes straight into the table passed in. Column 1 is skipped and keeps whatever tables::Fill
// left there.
void SetRecord(fw::Array2D<int32_t>& table, int row, const Record& r) {
  table(row, 0) = r.format;
  table(row, 2) = r.bytes;
  table(row, 3) = r.vpad;
  table(row, 4) = r.hpad;
  table(row, 5) = r.height;
  table(row, 6) = r.width;
}

// Expected dates go through the same Date formatting calls for every test, so the expectations do
// not fix one written form of a date.
std::string DateTime(const fw::Date& d) { return d.ShortDate() + " " + d.ShortTime(); }

class PhotoInfoPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A function-local static is built on the first call and lives until the program ends, so
    // running the suite again in one process still makes just one App.
    static App app;
    (void)app;
  }
  void SetUp() override {
    Module1::ResetToStartValues();
    tables::Clear();
    MobileDevice::PhotoLibraryIsSQL = false;
    config_ = fixtures::MakeTempFolder("kp-photoinfo");
    // This has to come before the first Win() call below, because that call makes the main window,
    // which reads its preferences.
    env_.Set("XDG_CONFIG_HOME", config_);
    MainWindow& w = Win();
    w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
    // Choosing a size here must not fetch a preview: the tests set previewPic themselves.
    w.PreviewSizePopup.Change = nullptr;
  }
  void TearDown() override {
    // Exists is asked first because Instance would make a new window just to close it.
    if (MainWindow::Exists()) MainWindow::Instance().Close();
    // Yields once between closing the window and removing the folder that holds its preferences.
    fw::Thread::Sleep(0);
    fixtures::RemoveTree(config_);
    tables::Clear();
    Module1::ResetToStartValues();
    MobileDevice::PhotoLibraryIsSQL = false;
  }

  static MainWindow& Win() { return MainWindow::Instance(); }

  // The size menu showing only name ("" leaves it empty).
  static void Select(const std::string& name) {
    // The old rows go first, so the menu holds at most one row and index 0 is the named version.
    // SetUp took away the Change handler, so selecting here loads no picture and leaves previewPic
    // to the test.
    fw::PopupMenu& menu = Win().PreviewSizePopup;
    menu.DeleteAllRows();
    if (name.empty()) return;
    menu.AddRow(name);
    menu.SetListIndex(0);
  }

  // The panel drawn into a white picture of its size, starting in colour ink.
  static fw::Ref<fw::Picture> PaintInto(fw::Color ink) {
    // Calls the paint handler directly on an off-screen picture, so the test decides the ink
    // colour before painting starts. The fixed lines draw in that ink, while a photo's lines set
    // their own. White ink therefore hides the former and leaves the latter visible.
    auto pic = Sized(Win().PhotoInfoCanvas.Width(), Win().PhotoInfoCanvas.Height());
    fw::Graphics& g = pic->Graphics();
    g.ForeColor = kWhite;
    g.FillRect(0, 0, pic->Width(), pic->Height());
    g.ForeColor = ink;
    Win().PhotoInfoCanvas_Paint(g);
    return pic;
  }

  ScopedEnv env_;
  std::string config_;
};

TEST_F(PhotoInfoPanelTest, ResolutionLineFollowsTheLibrarysStoredVersions) {
  // A two-photo library with photo 1 previewed, so that photo 0's records
  // (which name the kind) and photo 1's (which give the numbers) differ.
  struct Case {
    // The defaults let a case name only the fields it is about. A Record left out is all zeros,
    // which counts as no stored version. Designated initialisers must keep the order of these
    // declarations.
    const char* what = "";
    Record tv0{}, tv1{}, screen0{}, screen1{};
    int fullResPhoto = -1;  // the photo with a full-resolution file, -1 none
    bool ios = false;
    std::string selected{};
    fw::Ref<fw::Picture> preview{};
    std::string expected{};
  };
  const Record wideTV{1, 691200, 0, 0, 480, 720};
  // No stored record uses 2048x1500, so a line showing that size can only have taken it from the
  // preview picture.
  const auto preview = Sized(2048, 1500);
  // The wide TV results fit a divisor of about 1.097 with the fraction dropped: 720 gives 656.3,
  // shown as 656, and 702 gives 639.9, shown as 639. With paddings of 16 and 2, the width is 704,
  // giving 641.7 and so 641, and the height is 480 - 2 = 478. Other TV sizes are not divided: 720
  // - 4 = 716 and 480 - 3 = 477.
  const std::vector<Case> cases = {
      {.what = "wide TV frame: width over the pixel aspect", .tv0 = wideTV, .tv1 = wideTV, .selected = "TV output",
       .expected = "656x480 (TV Output)"},
      {.what = "wide TV frame truncates", .tv0 = wideTV, .tv1 = {1, 691200, 0, 0, 480, 702}, .selected = "TV output",
       .expected = "639x480 (TV Output)"},
      {.what = "wide TV frame: paddings come off before the division", .tv0 = wideTV,
       .tv1 = {1, 691200, 2, 16, 480, 720}, .selected = "TV output", .expected = "641x478 (TV Output)"},
      {.what = "the kind from photo 0, the numbers from the photo's own empty record", .tv0 = wideTV,
       .selected = "TV output", .expected = "0x0 (TV Output)"},
      {.what = "other TV sizes show the size less the paddings", .tv0 = {1, 345600, 0, 0, 480, 720},
       .tv1 = {1, 345600, 3, 4, 480, 720}, .selected = "TV output", .expected = "716x477 (TV Output)"},
      {.what = "a TV version wins over the screen version, whatever is previewed", .tv0 = {1, 345600, 0, 0, 480, 720},
       .tv1 = {1, 345600, 0, 0, 480, 720}, .screen0 = {1, 614400, 0, 0, 480, 640},
       .screen1 = {1, 614400, 0, 0, 480, 640}, .selected = "iPod Screen", .expected = "720x480 (TV Output)"},
      {.what = "a negative TV size counts as none", .tv0 = {1, -5, 0, 0, 480, 720},
       .screen0 = {1, 46464, 0, 0, 132, 176}, .selected = "iPod Screen", .expected = "176x132 (iPod Screen)"},
      {.what = "640 x 480 screen", .screen0 = {1, 614400, 0, 0, 480, 640}, .screen1 = {1, 614400, 0, 0, 480, 640},
       .selected = "iPod Screen", .expected = "640x480 (iPod Screen)"},
      {.what = "640 x 480 screen with padding", .screen0 = {1, 614400, 0, 0, 480, 640},
       .screen1 = {1, 614400, 60, 2, 480, 640}, .selected = "iPod Screen", .expected = "638x420 (iPod Screen)"},
      {.what = "176 x 132 screen is a fixed text", .screen0 = {1, 46464, 0, 0, 132, 176},
       .screen1 = {1, 46464, 0, 0, 999, 999}, .selected = "iPod Screen", .expected = "176x132 (iPod Screen)"},
      {.what = "320 x 240 screen is a fixed text", .screen0 = {1, 153600, 0, 0, 240, 320}, .selected = "iPod Screen",
       .expected = "320x240 (iPod Screen)"},
      {.what = "220 x 176 screen is a fixed text", .screen0 = {1, 77440, 0, 0, 176, 220}, .selected = "iPod Screen",
       .expected = "220x176 (iPod Screen)"},
      {.what = "format 4005 shows the preview's size", .screen0 = {4005, 524288, 0, 0, 480, 640},
       .selected = "High Resolution", .preview = preview, .expected = "2048x1500"},
      {.what = "format 4006", .screen0 = {4006, 1, 0, 0, 0, 0}, .selected = "High Resolution", .preview = preview,
       .expected = "2048x1500"},
      {.what = "format 4035", .screen0 = {4035, 1, 0, 0, 0, 0}, .selected = "High Resolution", .preview = preview,
       .expected = "2048x1500"},
      {.what = "an iOS library shows the preview's size", .ios = true, .selected = "High Resolution",
       .preview = Sized(3264, 2448), .expected = "3264x2448"},
      {.what = "no preview picture", .screen0 = {4005, 524288, 0, 0, 480, 640}, .selected = "High Resolution",
       .expected = "Unknown"},
      {.what = "a screen size without a row of its own", .screen0 = {1019, 307200, 0, 0, 480, 320},
       .selected = "iPod Screen", .preview = preview, .expected = "Unknown"},
      {.what = "no versions at all", .preview = preview, .expected = "Unknown"},
      {.what = "full resolution previewed, named in another case", .tv0 = wideTV, .fullResPhoto = 1,
       .selected = "full RESOLUTION", .preview = preview, .expected = "2048x1500"},
      {.what = "full resolution file, another version previewed", .tv0 = wideTV, .fullResPhoto = 1,
       .selected = "TV output", .preview = preview, .expected = "Full Resolution"},
      {.what = "full resolution previewed without a picture", .fullResPhoto = 1, .selected = "Full Resolution",
       .expected = "Unknown"},
      {.what = "only photo 0 has a full resolution file", .tv0 = wideTV, .tv1 = wideTV, .fullResPhoto = 0,
       .selected = "Full Resolution", .preview = preview, .expected = "656x480 (TV Output)"},
  };
  for (const Case& c : cases) {
    // Filled anew for each case, because a full-resolution path is written only when a case names
    // a photo and one from an earlier case must not linger.
    tables::Fill({2});
    Module1::currentPreview = 1;
    SetRecord(Module1::aVideoInfo, 0, c.tv0);
    SetRecord(Module1::aVideoInfo, 1, c.tv1);
    SetRecord(Module1::aFullScrInfo, 0, c.screen0);
    SetRecord(Module1::aFullScrInfo, 1, c.screen1);
    // The test makes no file at this path: having a path in the table is enough for the photo to
    // count as having a full-resolution version.
    if (c.fullResPhoto >= 0) Module1::aFullResFile(c.fullResPhoto) = ":Full Resolution:2011:photo.jpg";
    MobileDevice::PhotoLibraryIsSQL = c.ios;
    Select(c.selected);
    Module1::previewPic = c.preview;
    const std::vector<std::string> lines = Win().PhotoInfoLines();
    // An ASSERT, not an EXPECT, since indexing a shorter vector on the next line would be
    // undefined behaviour. It also ends the remaining cases.
    ASSERT_EQ(lines.size(), 5u) << c.what;
    EXPECT_EQ(lines[1], "Resolution Available: " + c.expected) << c.what;
  }
}

TEST_F(PhotoInfoPanelTest, NameDatesAndRatingOfThePreviewedPhoto) {
  tables::Fill({3});
  Module1::currentPreview = 2;
  // Photo 1 differs everywhere: a line read from the wrong row shows.
  Module1::aImageInfo(1, 1) = 9;
  Module1::aImageInfo(1, 2) = 1000;
  Module1::aImageInfo(1, 3) = 1000;
  Module1::aImageInfo(2, 1) = 4;
  // 2011-03-29 14:05:00 and 0, the first second of 1904.
  const fw::Date taken(2011, 3, 29, 14, 5, 0);
  // The value counts seconds from the start of 1904 and is 3384252300 here. That is above
  // 2147483647, the largest signed 32-bit number, hence the unsigned cast.
  Module1::aImageInfo(2, 2) = static_cast<uint32_t>(taken.TotalSeconds());
  Module1::aImageInfo(2, 3) = 0;
  const std::string startOf1904 = DateTime(fw::Date(1904, 1, 1, 0, 0, 0));

  std::vector<std::string> lines = Win().PhotoInfoLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Name: IMG_2");
  EXPECT_EQ(lines[2], "Original Date: " + DateTime(taken));
  EXPECT_EQ(lines[3], "Digitized Date: " + startOf1904);
  EXPECT_EQ(lines[4], "Rating: 4");

  // Stored values are unsigned: the top of the range is in 2040, not before 1904.
  Module1::aImageInfo(2, 1) = 4294967295u;
  // 4294967295 seconds are 49710 days and 23295 seconds, which is 6 February 2040 at 06:28:15.
  // Read as signed it would be -1, the last second of 1903.
  Module1::aImageInfo(2, 3) = 4294967295u;
  lines = Win().PhotoInfoLines();
  EXPECT_EQ(lines[3], "Digitized Date: " + DateTime(fw::Date(2040, 2, 6, 6, 28, 15)));
  EXPECT_EQ(lines[4], "Rating: 4294967295");
}

TEST_F(PhotoInfoPanelTest, AniOSLibraryNamesItsDatesInUTC) {
  tables::Fill({1});
  MobileDevice::PhotoLibraryIsSQL = true;
  Module1::aImageName(0) = "IMG_0042.JPG";
  // Also above the signed 32-bit range, so the iOS path is checked for unsigned reading too. It
  // falls on 24 January 1999 at 05:20:00.
  Module1::aImageInfo(0, 2) = 3000000000u;
  Module1::aImageInfo(0, 3) = 0;
  Select("High Resolution");
  Module1::previewPic = Sized(3264, 2448);
  const std::vector<std::string> expected = {
      "Name: IMG_0042.JPG", "Resolution Available: 3264x2448",
      "Created Date: " + DateTime(fw::Date(3000000000.0)) + " UTC",
      "Modified Date: " + DateTime(fw::Date(1904, 1, 1)) + " UTC", "Rating: 0"};
  // Compares the whole vector, so an extra, missing or reordered line fails as well as a wrong
  // text.
  EXPECT_EQ(Win().PhotoInfoLines(), expected);
}

TEST_F(PhotoInfoPanelTest, FixedLinesWhileNoPhotoCanBeShown) {
  MainWindow& w = Win();
  struct Case {
    const char* what;
    std::function<void()> setUp;
  };
  // Fill({2}) makes rows 0 and 1, so -1 and 2 are the nearest numbers outside the table. In the
  // last case the photo count still says two while the arrays are empty, so checking the number
  // against the count alone would not be enough.
  const std::vector<Case> cases = {
      {"no library", [] {}},
      {"no library, iOS device", [] { MobileDevice::PhotoLibraryIsSQL = true; }},
      {"a load running", [] { tables::Fill({2}); Module1::BuildThreadRunning = true; }},
      {"a load running, iOS device",
       [] { tables::Fill({2}); Module1::BuildThreadRunning = true; MobileDevice::PhotoLibraryIsSQL = true; }},
      {"previewed number below the table", [] { tables::Fill({2}); Module1::currentPreview = -1; }},
      {"previewed number past the table", [] { tables::Fill({2}); Module1::currentPreview = 2; }},
      {"a count the emptied tables no longer hold", [] { tables::Fill({2}); Module1::DimensionImageArrays(-1); }},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, not once per case, so the tables and the iOS flag are
    // put back here.
    tables::Clear();
    MobileDevice::PhotoLibraryIsSQL = false;
    c.setUp();
    EXPECT_EQ(w.PhotoInfoLines(), kFixedLines) << c.what;
    // Painting them reads no table either.
    EXPECT_NO_THROW(w.PhotoInfoCanvas.Grab()) << c.what;
  }
}

TEST_F(PhotoInfoPanelTest, InkColourFollowsTheWindowsActivity) {
  MainWindow& w = Win();
  tables::Fill({1});
  ASSERT_FALSE(w.CurrentlyActive());
  const fw::Color disabled = fw::DisabledTextColor();
  ASSERT_NE(disabled, fw::RGB(0, 0, 0));

  // Inactive: every pixel lies between the background and the disabled colour.
  auto pic = w.PhotoInfoCanvas.Grab();
  const fw::RGBSurface& s = pic->RGBSurface();
  // The bottom right corner stands for the background, which holds only while no text reaches it.
  const fw::Color back = s.Pixel(pic->Width() - 1, pic->Height() - 1);
  ASSERT_NE(back, disabled);
  // Takes its two ends in either order, so the check works whether the disabled colour is lighter
  // or darker than the background. Smoothed glyph edges are mixtures of the two and fall inside
  // the range.
  auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  int inked = 0, stray = 0;
  for (int y = 0; y < pic->Height(); ++y)
    for (int x = 0; x < pic->Width(); ++x) {
      const fw::Color c = s.Pixel(x, y);
      if (c != back) ++inked;
      if (!between(fw::Red(c), fw::Red(back), fw::Red(disabled)) ||
          !between(fw::Green(c), fw::Green(back), fw::Green(disabled)) ||
          !between(fw::Blue(c), fw::Blue(back), fw::Blue(disabled)))
        ++stray;
    }
  // A blank panel would have no stray pixels either, so some ink must be found for the next check
  // to mean anything.
  EXPECT_GT(inked, 0);
  EXPECT_EQ(stray, 0);

  // Active: black ink, darker than the disabled colour gets.
  fw::testing::Activate(w);
  ASSERT_TRUE(w.CurrentlyActive());
  // This is a new picture, so the loop below asks it for its surface instead of using s, which
  // came from the inactive one.
  pic = w.PhotoInfoCanvas.Grab();
  const int disabledSum = fw::Red(disabled) + fw::Green(disabled) + fw::Blue(disabled);
  int darker = 0;
  for (int y = 0; y < pic->Height(); ++y)
    for (int x = 0; x < pic->Width(); ++x) {
      const fw::Color c = pic->RGBSurface().Pixel(x, y);
      // The channel sums serve as brightness. Text in the disabled colour on a lighter background
      // cannot go below disabledSum, and the margin of 60, or 20 per channel, keeps small
      // differences from counting.
      if (fw::Red(c) + fw::Green(c) + fw::Blue(c) < disabledSum - 60) ++darker;
    }
  EXPECT_GT(darker, 0);
}

TEST_F(PhotoInfoPanelTest, FixedLinesKeepTheGraphicsColour) {
  auto reddish = [](const fw::Ref<fw::Picture>& pic) {
    int n = 0;
    for (int y = 0; y < pic->Height(); ++y)
      for (int x = 0; x < pic->Width(); ++x) {
        const fw::Color c = pic->RGBSurface().Pixel(x, y);
        // Grey, black and white have equal red and green and never count. Full kRed differs by
        // 220, and an edge pixel mixed with white counts once it is a little over a quarter red.
        if (fw::Red(c) > fw::Green(c) + 60) ++n;
      }
    return n;
  };
  // No tables are filled yet, so this paints the fixed lines.
  EXPECT_GT(reddish(PaintInto(kRed)), 0);
  // The photo's lines set their own colour.
  tables::Fill({1});
  EXPECT_EQ(reddish(PaintInto(kRed)), 0);
}

TEST_F(PhotoInfoPanelTest, EachLineDrawsInItsOwnBandOnly) {
  // A one-pixel picture is enough to ask for font metrics. The bands below are right only while
  // the panel draws in the font a new picture starts with.
  auto probe = Sized(1, 1);
  const int ascent = probe->Graphics().TextAscent();
  const int descent = probe->Graphics().TextHeight() - ascent;
  struct Case {
    const char* what;
    int baseline;
    std::function<void()> change;
  };
  // The baselines are 15 pixels apart. With an ascent of 11 and a descent of 3, for example, the
  // resolution line would own rows 14 to 28.
  const std::vector<Case> cases = {
      {"name", 10, [] { Module1::aImageName(0) = "Z"; }},
      // Far wider than the panel: shortened on its line, not wrapped onto the next.
      {"long name", 10, [] { Module1::aImageName(0) = std::string(200, 'W') + ".JPG"; }},
      {"resolution", 25, [] { SetRecord(Module1::aFullScrInfo, 0, {1, 77440, 0, 0, 176, 220}); }},
      {"first date", 40, [] { Module1::aImageInfo(0, 2) = 3000000000u; }},
      {"second date", 55, [] { Module1::aImageInfo(0, 3) = 3000000000u; }},
      {"rating", 70, [] { Module1::aImageInfo(0, 1) = 5; }},
  };
  for (const Case& c : cases) {
    tables::Fill({1});
    Module1::aImageName(0) = "IMG_0";
    // Painted before and after a single change, so the lines that stay the same cancel out and
    // only the changed line shows up as differing pixels.
    const auto before = PaintInto(kWhite);
    c.change();
    const auto after = PaintInto(kWhite);
    int inside = 0, outside = 0;
    bool inkOnTheRight = false;
    for (int y = 0; y < after->Height(); ++y)
      for (int x = 0; x < after->Width(); ++x) {
        if (after->RGBSurface().Pixel(x, y) == before->RGBSurface().Pixel(x, y)) continue;
        const bool inBand = y >= c.baseline - ascent && y <= c.baseline + descent;
        // Both branches are int variables, so the conditional yields the variable itself and the
        // increment lands on the chosen counter.
        ++(inBand ? inside : outside);
        // Looks at the right third of the panel. Ink there shows that the long name was shortened
        // to fill its line, not dropped or cut off early.
        if (inBand && x >= after->Width() * 2 / 3) inkOnTheRight = true;
      }
    EXPECT_GT(inside, 0) << c.what;
    EXPECT_EQ(outside, 0) << c.what;
    // Compared as a std::string, because == on two const char pointers would compare addresses.
    // The other changes may be too short to reach the right third.
    if (std::string(c.what) == "long name") {
      EXPECT_TRUE(inkOnTheRight);
    }
  }
}

}  // namespace

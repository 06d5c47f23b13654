// The text area as a styled field: runs inserted in the insertion style,
// paragraph alignment, the style read back at a position, and the font
// stand-ins for names from other systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/paint/Fonts.h"
#include "framework/widgets/TextArea.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"

namespace {

using fw::TextArea;
using fw::testing::StyledRuns;

class StyledTextArea : public ::testing::Test {
 protected:
  StyledTextArea() {
    win.SetWidth(400);
    win.SetHeight(300);
  }
  ~StyledTextArea() override {
    if (win.IsOpen()) win.Close();
  }
  fw::Window win;
  TextArea t{win, 10, 10, 300, 200};
};

TEST_F(StyledTextArea, RunsKeepTheStyleTheyWereInsertedIn) {
  t.SetText("");
  t.InsertText("plain ");
  t.SetSelBold(true);
  t.SetSelTextColor(fw::RGB(200, 0, 10));
  t.SetSelTextSize(18.5);
  t.SetSelTextFont("Helvetica");
  t.InsertText("bold");
  t.SetSelBold(false);
  t.SetSelItalic(true);
  t.SetSelUnderline(true);
  t.SetSelOutline(true);
  t.SetSelShadow(true);
  t.InsertText("\u00e9\u00a0\U0001F600");
  EXPECT_EQ(t.Text(), "plain bold\u00e9\u00a0\U0001F600");  // the no-break space stays one
  EXPECT_EQ(t.TextLength(), 14);                            // the emoji takes two positions
  EXPECT_EQ(t.SelStart(), 14);

  auto runs = StyledRuns(t);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "plain ");
  EXPECT_EQ(runs[0].style, TextArea::Style{});
  EXPECT_EQ(runs[0].shownFamily, fw::SystemFontFamily());
  EXPECT_EQ(runs[1].text, "bold");
  EXPECT_TRUE(runs[1].style.bold);
  EXPECT_EQ(runs[1].style.color, fw::RGB(200, 0, 10));
  EXPECT_DOUBLE_EQ(runs[1].style.size, 18.5);
  EXPECT_EQ(runs[1].style.font, "Helvetica");  // read back as named ...
  const std::string shown = fw::FontFamilyFor("Helvetica");
  EXPECT_EQ(runs[1].shownFamily, shown == "System" ? fw::SystemFontFamily() : shown);  // ... shown as its stand-in
  EXPECT_FALSE(runs[2].style.bold);
  EXPECT_TRUE(runs[2].style.italic && runs[2].style.underline && runs[2].style.outline && runs[2].style.shadow);
  EXPECT_EQ(runs[2].style.color, fw::RGB(200, 0, 10));  // an outlined run keeps its colour
}

TEST_F(StyledTextArea, EachParagraphTakesTheAlignmentOfTheTextInsertedIntoIt) {
  t.SetText("");
  t.SetSelAlignment(2);
  t.InsertText("Title\r");
  t.SetSelAlignment(3);
  t.InsertText("right\r\n");
  t.SetSelAlignment(1);
  t.InsertText("left\nend");
  EXPECT_EQ(t.Text(), "Title\nright\nleft\nend");  // \r, \r\n and \n: one paragraph end each
  auto runs = StyledRuns(t);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Title\n");
  EXPECT_EQ(runs[0].style.alignment, 2);
  EXPECT_EQ(runs[1].text, "right\n");
  EXPECT_EQ(runs[1].style.alignment, 3);
  EXPECT_EQ(runs[2].text, "left\nend");
  EXPECT_EQ(runs[2].style.alignment, 1);
  for (int bad : {-1, 4, 99}) {
    t.SetSelAlignment(bad);
    EXPECT_EQ(t.SelAlignment(), 0) << bad;
  }
}

TEST_F(StyledTextArea, TheInsertionPointReadsBackTheStyleBeforeIt) {
  t.SetText("");
  t.SetSelTextSize(10);
  t.InsertText("ab");
  t.SetSelExtend(true);
  t.SetSelTextSize(20);
  t.SetSelAlignment(3);
  t.InsertText("cd");
  t.SetSelStart(1);
  EXPECT_DOUBLE_EQ(t.SelTextSize(), 10);
  EXPECT_FALSE(t.SelExtend());
  t.SetSelStart(3);
  EXPECT_DOUBLE_EQ(t.SelTextSize(), 20);
  EXPECT_TRUE(t.SelExtend());
  EXPECT_EQ(t.SelAlignment(), 3);
  // Inserting there goes between the characters, in the style read back.
  t.InsertText("X");
  EXPECT_EQ(t.Text(), "abcXd");
  t.SetSelStart(-5);
  EXPECT_EQ(t.SelStart(), 0);
  t.SetSelStart(1000);
  EXPECT_EQ(t.SelStart(), t.TextLength());
}

TEST_F(StyledTextArea, ExtendAndCondenseExcludeEachOtherAndBadSizesAreIgnored) {
  t.SetSelExtend(true);
  t.SetSelCondense(true);
  EXPECT_FALSE(t.SelExtend());
  EXPECT_TRUE(t.SelCondense());
  t.SetSelExtend(true);
  EXPECT_FALSE(t.SelCondense());
  t.SetSelTextSize(14);
  t.SetSelTextSize(0);
  t.SetSelTextSize(-3);
  EXPECT_DOUBLE_EQ(t.SelTextSize(), 14);
}

TEST_F(StyledTextArea, SetTextStartsAgainUnstyledAndTypingStillWorks) {
  t.SetSelBold(true);
  t.InsertText("old");
  t.SetText("new");
  auto runs = StyledRuns(t);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "new");
  EXPECT_FALSE(runs[0].style.bold);
  EXPECT_EQ(t.SelStart(), 3);
  win.Open();
  fw::testing::Activate(win);
  t.SetTakesFocus(true);
  t.SetFocus();
  fw::testing::KeyDown(win, "s");
  EXPECT_EQ(t.Text(), "news");
}

// Much text goes in apart from the view and is shown once: the field ends
// as it would have after the same insertions one by one, and stays usable.
TEST_F(StyledTextArea, InsertionsBuiltApartEndAsTheSameRuns) {
  TextArea direct{win, 10, 10, 300, 200};
  auto fill = [](TextArea& a, bool apart) {
    a.SetText("kept ");
    if (apart) a.BeginInsertions();
    a.SetSelBold(true);
    a.SetSelAlignment(2);
    a.InsertText("Title\r");
    a.SetSelBold(false);
    a.SetSelAlignment(3);
    a.InsertText("body");
    a.SetSelStart(2);  // in among what is there
    a.SetSelTextSize(20);
    a.InsertText("Y");
    if (apart) {
      EXPECT_EQ(a.Text(), "keYpt Title\nbody");  // the text built so far
      EXPECT_EQ(a.TextLength(), 16);
      a.EndInsertions();
    }
  };
  fill(direct, false);
  fill(t, true);
  EXPECT_EQ(t.Text(), direct.Text());
  EXPECT_EQ(t.SelStart(), 3);
  const auto a = StyledRuns(t), b = StyledRuns(direct);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].text, b[i].text) << i;
    EXPECT_EQ(a[i].style, b[i].style) << i;
  }
  // The bench's floor builds that same document.
  EXPECT_EQ(fw::testing::BuildDetachedDocument(t, a), t.TextLength());

  // Again, with the text built before replaced; SetText drops a building.
  t.SetText("");
  t.BeginInsertions();
  t.InsertText("second");
  t.EndInsertions();
  EXPECT_EQ(t.Text(), "second");
  t.BeginInsertions();
  t.InsertText("dropped");
  t.SetText("set");
  t.EndInsertions();
  EXPECT_EQ(t.Text(), "set");
  t.InsertText("!");
  EXPECT_EQ(t.Text(), "set!");

  win.Open();
  fw::testing::Activate(win);
  t.SetTakesFocus(true);
  t.SetFocus();
  t.SetSelStart(4);
  fw::testing::KeyDown(win, "s");
  EXPECT_EQ(t.Text(), "set!s");
}

TEST(Fonts, InstalledNamesStandInsAndSystem) {
  ASSERT_GT(fw::FontCount(), 0);
  EXPECT_EQ(fw::Font(-1), "");
  EXPECT_EQ(fw::Font(fw::FontCount()), "");
  const std::string installed = fw::Font(0);
  EXPECT_TRUE(fw::FontInstalled(installed));
  EXPECT_EQ(fw::FontFamilyFor(installed), installed);
  EXPECT_EQ(fw::FontFamilyFor("No Such Font 4711"), "System");
  EXPECT_FALSE(fw::FontAvailable("No Such Font 4711"));
  EXPECT_EQ(fw::FontFamilyFor("System"), "System");
  EXPECT_FALSE(fw::SystemFontFamily().empty());
  // Each name from another system shows as the first installed family of its
  // tier, whatever the letter case, or as System when none is installed.
  for (const char* name : {"Helvetica", "times", "Geneva", "Monaco", "Courier", "Lucida Grande", "Arial",
                           "Times New Roman", "Symbol"}) {
    const auto tier = fw::FontStandIns(name);
    ASSERT_FALSE(tier.empty()) << name;
    std::string expected = "System";
    for (const std::string& f : tier)
      if (fw::FontInstalled(f)) {
        expected = f;
        break;
      }
    const std::string got = fw::FontFamilyFor(name);
    if (fw::FontInstalled(name)) EXPECT_TRUE(fw::FontInstalled(got)) << name;
    else EXPECT_EQ(got, expected) << name;
    EXPECT_EQ(fw::FontAvailable(name), got != "System") << name;
  }
  EXPECT_NE(fw::FontStandIns("Monaco")[0], fw::FontStandIns("Times")[0]);  // the kinds differ
}

TEST(UpperCase, EveryScriptAndTheSharpS) {
  EXPECT_EQ(fw::UpperCase("Hello 1a"), "HELLO 1A");
  EXPECT_EQ(fw::UpperCase("caf\u00e9 stra\u00dfe \u03b1\u03b2"), "CAF\u00c9 STRASSE \u0391\u0392");
  EXPECT_EQ(fw::UpperCase(""), "");
}

}  // namespace

// The styled field as the reader's target: one run per state, the state's
// fields in the insertion style, capitals and small capitals, the field out
// of view while a document is read, and Export replaying the field.
#include "rtf/RtfEditField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/widgets/TextArea.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "rtf/RtfState.h"

namespace {

using fw::testing::StyledRuns;

// Drives RtfEditField through the calls a reader makes: Preprocess, SetState and Write in turn,
// then Postprocess. The results are read back as styled runs or from the insertion style. The
// fixture supplies a window with one field in it, and Recorder stands at the other end when the
// field is exported. Tests that look only at the insertion style call SetState without opening a
// document.
fw::Ref<RtfState> State() { return std::make_shared<RtfState>(); }
fw::Ref<RtfState> Bold() {
  auto s = State();
  s->bold = true;
  return s;
}

// A target that notes every call, states as a few of their fields.
struct Recorder : RtfTarget {
  std::vector<std::string> calls;
  // What Preprocess answers; false turns the document down.
  bool go = true;
  void SetState(const fw::Ref<RtfState>& s) override {
    // Gives entries such as "state System 12 b e0 a1". Size and spacing are cut to whole numbers,
    // so fractions do not show.
    calls.push_back("state " + s->font + " " + std::to_string(static_cast<int>(s->textsize)) +
                    (s->bold ? " b" : "") + (s->italic ? " i" : "") + " e" +
                    std::to_string(static_cast<int>(s->expanded)) + " a" + std::to_string(s->alignment));
  }
  // One entry per call, so the way Export splits the text can be checked.
  void Write(std::string_view t) override { calls.emplace_back(t); }
  bool Preprocess() override {
    calls.push_back("pre");
    return go;
  }
  bool Postprocess() override {
    calls.push_back("post");
    return true;
  }
  void Export(RtfTarget&) override {}
};

class RtfEditFieldTest : public ::testing::Test {
 protected:
  RtfEditFieldTest() {
    win.SetWidth(500);
    win.SetHeight(400);
  }
  ~RtfEditFieldTest() override {
    if (win.IsOpen()) win.Close();
  }
  // Writes text one character at a time, as the reader does.
  void Type(const std::string& text) {
    // Splits by byte, so it is meant for ASCII only; a longer UTF-8 character would arrive in
    // pieces.
    for (char c : text) field.Write(std::string(1, c));
  }
  // Declared before field, which is built on it, and therefore destroyed after it.
  fw::Window win;
  RtfEditField field{win, 20, 30, 300, 200};
};

TEST_F(RtfEditFieldTest, EachRunGoesInAtTheNextStateInTheStyleItWasWrittenIn) {
  field.SetText("earlier text");
  ASSERT_TRUE(field.Preprocess());
  // One below the window's height of 400, so 401.
  EXPECT_EQ(field.Top(), win.Height() + 1);  // out of view while reading
  EXPECT_EQ(field.Text(), "");
  field.SetState(State());
  Type("Hello ");
  EXPECT_EQ(field.Text(), "");  // buffered, not inserted
  field.SetState(Bold());
  field.SetState(Bold());  // an empty run leaves nothing behind
  Type("bold");
  field.SetState(State());
  Type("!");
  // Each SetState inserts the run buffered before it; "!" still waits for Postprocess.
  EXPECT_EQ(field.Text(), "Hello bold");
  EXPECT_TRUE(field.Postprocess());
  EXPECT_EQ(field.Top(), 30);
  auto runs = StyledRuns(field);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Hello ");
  EXPECT_FALSE(runs[0].style.bold);
  EXPECT_EQ(runs[1].text, "bold");
  EXPECT_TRUE(runs[1].style.bold);
  EXPECT_EQ(runs[2].text, "!");
  EXPECT_FALSE(runs[2].style.bold);
  // The insertion point is at the end of the text: 6 + 4 + 1 characters.
  EXPECT_EQ(field.SelStart(), 11);

  // A second document starts from an empty field; Postprocess with nothing
  // buffered only moves the field back.
  field.SetTop(44);
  field.Preprocess();
  field.SetState(State());
  Type("new");
  // Inserts "new" at once, so Postprocess finds nothing buffered.
  field.SetState(State());
  field.Postprocess();
  EXPECT_EQ(field.Text(), "new");
  EXPECT_EQ(field.Top(), 44);
  EXPECT_EQ(StyledRuns(field).size(), 1u);
}

TEST_F(RtfEditFieldTest, TheFieldKeepsItsOwnCopyOfTheState) {
  field.Preprocess();
  auto reader = State();
  // The field gets a clone, so the later change to reader must not reach text written after it.
  field.SetState(reader->Clone());
  Type("one");
  reader->bold = true;  // the reader's state moves on without a SetState
  Type("two");
  field.Postprocess();
  auto runs = StyledRuns(field);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "onetwo");
  EXPECT_FALSE(runs[0].style.bold);
}

TEST_F(RtfEditFieldTest, StateFieldsReachTheInsertionStyle) {
  auto s = State();
  s->font = "Times";
  s->textsize = 10.5;
  s->foregroundcolor = fw::RGB(1, 2, 3);
  s->italic = s->underline = s->outline = s->shadow = true;
  field.SetState(s);
  EXPECT_EQ(field.SelTextFont(), "Times");
  EXPECT_DOUBLE_EQ(field.SelTextSize(), 10.5);
  EXPECT_EQ(field.SelTextColor(), fw::RGB(1, 2, 3));
  EXPECT_TRUE(field.SelItalic() && field.SelUnderline() && field.SelOutline() && field.SelShadow());
  EXPECT_FALSE(field.SelBold());

  struct Case {
    double expanded;
    bool extend, condense;
  } spacing[] = {{0.5, true, false}, {3, true, false}, {-0.25, false, true}, {0, false, false}};
  // Only the sign counts: 0.5 and 3 both extend, -0.25 condenses, and 0 clears both.
  for (const Case& c : spacing) {
    s->expanded = c.expanded;
    field.SetState(s);
    EXPECT_EQ(field.SelExtend(), c.extend) << c.expanded;
    EXPECT_EQ(field.SelCondense(), c.condense) << c.expanded;
  }
  struct Align {
    int code, shown;
  } align[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {7, 1}, {0, 0}};
  // Codes above 3 are shown as 1, while 0 to 3 pass unchanged.
  for (const Align& a : align) {
    s->alignment = a.code;
    field.SetState(s);
    EXPECT_EQ(field.SelAlignment(), a.shown) << a.code;
  }
  s->textsize = 0;  // no size: the last one stays
  field.SetState(s);
  EXPECT_DOUBLE_EQ(field.SelTextSize(), 10.5);
}

TEST_F(RtfEditFieldTest, CapitalsAndSmallCapitals) {
  struct Case {
    double size;
    // Small capitals turn lower case into capitals of a smaller size, while capitals, spaces,
    // digits and punctuation keep the full one. "Hello 1a" at 12 thus gives H at 12, ELLO at 10, a
    // space and 1 at 12, and A at 10.
    bool caps, small;
    const char* text;
    std::vector<std::pair<std::string, double>> runs;
  } cases[] = {
      {12, false, true, "Hello 1a", {{"H", 12}, {"ELLO", 10}, {" 1", 12}, {"A", 10}}},
      {12, true, true, "ab", {{"AB", 10}}},  // small capitals win over capitals
      {10.5, false, true, "xY", {{"X", 9}, {"Y", 10.5}}},  // the exact size comes back
      {15, false, true, "\u00e9!", {{"\u00c9", 12}, {"!", 15}}},
      {24, true, false, "Mixed Case \u00e9", {{"MIXED CASE \u00c9", 24}}},
  };
  for (const Case& c : cases) {
    field.Preprocess();
    auto s = State();
    s->textsize = c.size;
    s->capitals = c.caps;
    s->smallcapitals = c.small;
    field.SetState(s);
    // Written whole, because the accented letter takes two bytes that Type would separate.
    field.Write(c.text);
    field.Postprocess();
    auto runs = StyledRuns(field);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first) << c.text << " run " << i;
      EXPECT_DOUBLE_EQ(runs[i].style.size, c.runs[i].second) << c.text << " run " << i;
    }
    // The insertion style returns to the state's own size, even when the last run was a small one.
    EXPECT_DOUBLE_EQ(field.SelTextSize(), c.size) << c.text;
  }
}

TEST_F(RtfEditFieldTest, StyleChangedComparesWithTheInsertionStyle) {
  auto s = State();
  field.SetState(s);
  EXPECT_FALSE(field.StyleChanged(*s));
  auto other = s->Clone();
  other->font = "SYSTEM";  // letter case aside
  EXPECT_FALSE(field.StyleChanged(*other));
  other->textsize = 12.5;
  EXPECT_TRUE(field.StyleChanged(*other));
  struct Case {
    // The state's values 3, 0 and -3 are compared with what the field shows; a state with 1 counts
    // as unchanged against both 3 and 0.
    double stateExpanded, fieldExpanded;
    bool changed;
  } spacing[] = {{3, 3, false}, {3, 0, true}, {0, 3, true}, {0, -3, true}, {-3, -3, false}, {-3, 0, true},
                 {1, 3, false}, {1, 0, false}};  // other values pass
  for (const Case& c : spacing) {
    s->expanded = c.fieldExpanded;
    field.SetState(s);
    // A separate copy is changed, so s still describes what the field was given.
    auto probe = s->Clone();
    probe->expanded = c.stateExpanded;
    EXPECT_EQ(field.StyleChanged(*probe), c.changed) << c.stateExpanded << " vs " << c.fieldExpanded;
  }
  s->expanded = 0;
  // Both 4 and the 1 it is shown as must count as unchanged; only 2 differs.
  s->alignment = 4;  // shown as 1
  field.SetState(s);
  EXPECT_FALSE(field.StyleChanged(*s));
  auto left = s->Clone();
  left->alignment = 1;
  EXPECT_FALSE(field.StyleChanged(*left));
  left->alignment = 2;
  EXPECT_TRUE(field.StyleChanged(*left));
}

TEST_F(RtfEditFieldTest, ExportReplaysTheTextWithAStateAtEachChange) {
  field.Preprocess();
  field.SetState(State());
  field.Write("ab");
  field.SetState(Bold());
  field.Write("c\r");
  auto centred = State();
  centred->alignment = 2;
  centred->expanded = 1;
  field.SetState(centred);
  field.Write("d");
  field.Postprocess();

  Recorder rec;
  field.Export(rec);
  // The text comes back one character at a time, with a state only where the style changes. The
  // spacing of 1 returns as 3, because the field keeps only that the text is extended, not by how
  // much.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"pre", "state System 12 e0 a1", "a", "b", "state System 12 b e0 a1",
                                                  "c", "\r", "state System 12 e3 a2", "d", "post"}));

  // Into another field the replay gives the same runs back.
  RtfEditField copy(win, 0, 0, 100, 100);
  // The field is itself a target, so it can take the export directly.
  field.Export(copy);
  auto a = StyledRuns(field), b = StyledRuns(copy);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].style, b[i].style);
  }

  // When Preprocess answers false, Export stops there: no state, no text and no Postprocess.
  Recorder refuses;
  refuses.go = false;
  field.Export(refuses);
  EXPECT_EQ(refuses.calls, std::vector<std::string>{"pre"});
}

}  // namespace

// The reader end to end: documents in, the text and states a target gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "tests/rtf/ByteFile.h"
#include "tests/rtf/CheckedTarget.h"
#include "tests/rtf/InstalledFonts.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfScanner.h"
#include "rtf/RtfTarget.h"

namespace {

// Keeps what the reader hands over: the calls in order, the text, and the
// runs styled by the last state received (as the field styles them).
class Recorder : public RtfTarget {
 public:
  // One stretch of text and a copy of the state it was written in. Later changes to the last state
  // leave the runs already recorded as they were.
  struct Run {
    std::string text;
    RtfState state;
  };
  // Copies the state out of the reference, so what is recorded here does not depend on what the
  // reader does with its own object afterwards.
  void SetState(const fw::Ref<RtfState>& s) override {
    ++states;
    last = *s;
    calls.push_back('S');
  }
  // Consecutive pieces that look alike are joined into one run, though calls still gets a W for
  // each piece. A new run starts when there is none yet or when the last received state looks
  // different. The empty test has to come first, since runs.back() needs an element.
  void Write(std::string_view t) override {
    text += t;
    if (runs.empty() || newRun_ || !Same(runs.back().state, last)) runs.push_back({"", last});
    newRun_ = false;
    runs.back().text += t;
    calls.push_back('W');
  }
  bool Preprocess() override {
    calls.push_back('P');
    return go;
  }
  bool Postprocess() override {
    calls.push_back('E');
    return true;
  }
  void Export(RtfTarget&) override {}

  // The run holding needle.
  const Run* RunWith(const std::string& needle) const {
    // Gives the first run that holds the needle, or null. A needle spread over two runs is not
    // found, so finding "yz" also proves that y and z share one look. The pointer goes into runs
    // and is good until the next Write adds a run.
    for (const Run& r : runs)
      if (r.text.find(needle) != std::string::npos) return &r;
    return nullptr;
  }

  // The answer Preprocess gives. It has to be set before Parse, which asks at the start.
  bool go = true;
  int states = 0;
  RtfState last;
  std::string text;
  // One letter for each call in order of arrival: P Preprocess, S SetState, W Write, E
  // Postprocess. Tests compare the whole string, so "PSWE" also rules out a second state or a
  // split piece of text.
  std::string calls;
  std::vector<Run> runs;

 private:
  // Compares how the text looks. The encoding is left out, so pieces that differ in nothing else
  // join one run, which keeps the encoding of its first piece.
  static bool Same(const RtfState& a, const RtfState& b) {
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.font == b.font &&
           a.textsize == b.textsize && a.foregroundcolor == b.foregroundcolor && a.alignment == b.alignment &&
           a.capitals == b.capitals && a.smallcapitals == b.smallcapitals && a.expanded == b.expanded &&
           a.backgroundcolor == b.backgroundcolor && a.outline == b.outline && a.shadow == b.shadow;
  }
  bool newRun_ = false;
};

// Reaches the reader's protected fields.
class Probe : public RtfParser {
 public:
  using RtfParser::defaultfontid;
  using RtfParser::rtfversion;
};

// What is left to examine after a parse. The parser is declared after the target, so it is
// destroyed first, while the target still exists.
struct Parsed {
  Recorder target;
  std::unique_ptr<Probe> parser = std::make_unique<Probe>();
  int64_t endPosition = 0;
};

// The byte file lives no longer than this function, so the position is read before returning. It
// tells how far the reader got, which the text alone cannot show.
std::unique_ptr<Parsed> ParseText(const std::string& doc) {
  auto p = std::make_unique<Parsed>();
  ByteFile f(doc);
  p->parser->Parse(*f.stream, p->target);
  p->endPosition = f.stream->Position();
  return p;
}

// The string is copied out before the temporary Parsed goes away.
std::string Text(const std::string& doc) { return ParseText(doc)->target.text; }

// Fonts "installed" for these tests.
bool TestFonts(const std::string& name) {
  // The lookup is exact and respects case: "Times" is found, "times" is not. The font substitution
  // cases below depend on that.
  static const std::set<std::string> fonts = {"Times", "Helvetica", "Courier", "Arial"};
  return fonts.count(name) != 0;
}

// The hook is set up before each test of this fixture and taken down after it, so the plain TEST
// cases do not run under it.
class FontHook : public ::testing::Test {
 protected:
  InstalledFonts fonts_{TestFonts};
};

TEST(RtfParserTest, LoopBracketsTextAndDropsLineEnds) {
  auto empty = ParseText("");
  EXPECT_EQ(empty->target.calls, "PE");

  // The space after \rtf1 ends the word and is not text. Without that rule the result would be "
  // Hello".
  EXPECT_EQ(Text("{\\rtf1 Hello}"), "Hello");
  // Line ends and the control byte 3 vanish, while the tab is kept as text.
  EXPECT_EQ(Text("{one\r\ntwo\x03three\tfour}"), "onetwothree\tfour");
  // The document's own closing brace ends the reading there, and
  // Postprocess still comes: the NUL some writers put after it, or anything
  // else, is no text. So does a brace more than the document opens.
  const std::string nul(1, '\0');
  auto closed = ParseText("{\\rtf1 {a}b}" + nul + "\r\nc{d}");
  EXPECT_EQ(closed->target.text, "ab");
  EXPECT_EQ(closed->target.calls.back(), 'E');
  // Twelve bytes run from the first brace to the one that closes it: seven for "{\rtf1 ", three
  // for "{a}", then "b" and "}". The reader must stop there and leave the NUL unread.
  EXPECT_EQ(closed->endPosition, 12);
  EXPECT_EQ(Text("{\\rtf1 a}" + nul), "a");
  auto surplus = ParseText("a}b");
  EXPECT_EQ(surplus->target.text, "a");
  EXPECT_EQ(surplus->endPosition, 2);
  // A destination that takes the document's closing brace ends it too.
  EXPECT_EQ(Text("{\\*\\generator x}tail"), "");
  // \bin data reaches nobody and does not move the stack.
  auto bin = ParseText("{x\\bin4 }\\{a{\\b y}z}");
  EXPECT_EQ(bin->target.text, "xyz");
  EXPECT_FALSE(bin->target.RunWith("z")->state.bold);
  // One state remains under the document's own group, so a balanced document ends with a stack of
  // one, not of none.
  EXPECT_EQ(bin->parser->state.size(), 1u);
  // Preprocess saying no: nothing read, nothing more called.
  Parsed no;
  no.target.go = false;
  ByteFile f("{\\b x}");
  no.parser->Parse(*f.stream, no.target);
  EXPECT_EQ(no.target.calls, "P");
}

TEST(RtfParserTest, CharacterAndParagraphWords) {
  struct Case {
    const char* doc;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    bool (*check)(const RtfState&);
  } cases[] = {
      {"\\b x", [](const RtfState& s) { return s.bold; }},
      {"\\B x", [](const RtfState& s) { return s.bold; }},
      {"\\b\\b0 x", [](const RtfState& s) { return !s.bold; }},
      {"\\b\\b2 x", [](const RtfState& s) { return !s.bold; }},
      {"\\bold x", [](const RtfState& s) { return !s.bold; }},  // whole words only
      {"\\i\\ul\\outl\\shad\\caps\\smcaps x",
       [](const RtfState& s) { return s.italic && s.underline && s.outline && s.shadow && s.capitals && s.smallcapitals; }},
      {"\\uld0 x", [](const RtfState& s) { return s.underline; }},
      {"\\ul\\ulnone5 x", [](const RtfState& s) { return !s.underline; }},
      {"\\fs24 x", [](const RtfState& s) { return s.textsize == 12; }},
      {"\\fs25 x", [](const RtfState& s) { return s.textsize == 12.5; }},
      {"\\fs30\\fs0 x", [](const RtfState& s) { return s.textsize == 15; }},  // 0 and below ignored
      {"\\fs30\\fs-8 x", [](const RtfState& s) { return s.textsize == 15; }},
      {"\\expnd6 x", [](const RtfState& s) { return s.expanded == 1.5; }},
      {"\\expnd-2 x", [](const RtfState& s) { return s.expanded == -0.5; }},
      {"\\b\\i\\fs40\\plain x", [](const RtfState& s) { return !s.bold && !s.italic && s.textsize == 20; }},
      {"\\f3\\cf2\\cb1 x",
       [](const RtfState& s) { return s.font == "System" && s.foregroundcolor == 0 && s.backgroundcolor == 0; }},
      {"\\qc x", [](const RtfState& s) { return s.alignment == 2; }},
      {"\\qr x", [](const RtfState& s) { return s.alignment == 3; }},
      {"\\qj x", [](const RtfState& s) { return s.alignment == 4; }},
      {"\\qc\\b\\pard x", [](const RtfState& s) { return s.alignment == 1 && s.bold; }},
  };
  for (const Case& c : cases) {
    auto p = ParseText(std::string("{\\rtf1 ") + c.doc + "}");
    const Recorder::Run* r = p->target.RunWith("x");
    // Has to be an ASSERT: the next line reads through r, and a case whose x got lost would
    // otherwise crash the whole run.
    ASSERT_NE(r, nullptr) << c.doc;
    EXPECT_TRUE(c.check(r->state)) << c.doc;
  }
  // Hidden text is handed over like any other. \deff4 is kept although the document has no font
  // table.
  auto v = ParseText("{\\rtf1\\deff4 \\v hidden}");
  EXPECT_EQ(v->target.text, "hidden");
  EXPECT_EQ(v->parser->rtfversion, 1);
  EXPECT_EQ(v->parser->defaultfontid, 4);
}

TEST(RtfParserTest, ATargetGetsEachChangedStateBeforeItsText) {
  // Before text, the state in force when it is unlike the last one handed:
  // \b's before x, \b0's before y; not \nosuchword's, the second \b0's, nor
  // the state after the last text. Text in one state comes as one piece.
  auto p = ParseText("{\\rtf1\\nosuchword\\b x\\b0 y\\b0 z\\i}");
  EXPECT_EQ(p->target.states, 2);
  EXPECT_EQ(p->target.calls, "PSWSWE");
  EXPECT_EQ(p->target.RunWith("yz")->state.bold, false);
  auto group = ParseText("{\\rtf1 {\\i a}b}");
  EXPECT_EQ(group->target.calls, "PSWSWE");  // the brace ends the italics
  EXPECT_FALSE(group->target.RunWith("b")->state.italic);
  // Words that change nothing, and a style's replay, hand nothing on.
  auto same = ParseText("{\\rtf1{\\stylesheet{\\s1\\b\\fs24\\b0 Plain;}}\\plain\\b0\\fs24\\s1 a{\\pard b}}");
  EXPECT_EQ(same->target.calls, "PSWE");
}

// A paragraph or line break arrives as a carriage return, whether it is written as a word or as a
// backslash before a line end. Optional hyphens and \: leave nothing behind, and \sect and \page
// write no break.
TEST(RtfParserTest, WordsThatWriteText) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"a\\par b\\line c", "a\rb\rc"},
      {"a\\\nb\\\rc", "a\rb\rc"},
      {"a\\tab b", "a b"},
      {"\\emdash\\endash\\bullet", "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2"},
      {"\\lquote\\rquote\\ldblquote\\rdblquote", "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
      {"\\{\\}\\\\", "{}\\"},
      {"a\\~b\\_c\\-d\\:e", "a\xC2\xA0" "b\xE2\x80\x91" "cde"},
      {"\\sect\\page x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(std::string("{") + c.doc + "}"), c.text) << c.doc;
  // Date and time depend on the clock, so the test asks just for some text.
  EXPECT_FALSE(Text("{\\chdate}").empty());
  EXPECT_FALSE(Text("{\\chtime}").empty());
}

// A row of n cells gives n-1 tabs and one carriage return, so the end of the last cell must leave
// no tab. A \par right before \cell is dropped, but one with more text after it in the cell stays
// a line break. A \par after \row is a line of its own, hence the two returns before "after".
TEST(RtfParserTest, CellEndsPartCellsAndRowEndsEndLines) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"a\\cell b\\cell\\row c\\cell d\\cell\\row", "a\tb\rc\td\r"},
      {"{\\pard\\intbl a\\par}\\cell{\\pard\\intbl b\\par}\\cell\\intbl\\row", "a\tb\r"},  // a cell's last paragraph
      {"a\\par b\\cell c\\cell\\row", "a\rb\tc\r"},
      {"\\cell b\\cell\\row", "\tb\r"},                 // an empty first cell
      {"a\\cell\\cell c\\cell\\row", "a\t\tc\r"},       // an empty middle one
      {"a\\cell b\\cell\\row\\cell d\\cell\\row", "a\tb\r\td\r"},
      {"a\\cell b\\cell\\row\\par after", "a\tb\r\rafter"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(std::string("{\\rtf1 ") + c.doc + "}"), c.text) << c.doc;
}

// Tabs are not trimmed, because a leading tab stands for an empty first cell. A string of nothing
// but blanks comes out empty: the first erase removes it all, and in the second npos + 1 wraps to
// 0.
std::string Trimmed(std::string s) {
  const char* blank = "\r\n ";
  s.erase(0, s.find_first_not_of(blank));
  s.erase(s.find_last_not_of(blank) + 1);
  return s;
}

// The environment variable wins over the source tree. An empty name gives the directory itself,
// which the test of the kept fuzzer inputs uses.
std::string DataFile(const std::string& name) {
  const char* data = std::getenv("KESTROVA_TEST_DATA");
  return (data ? std::string(data) : std::string(KESTROVA_SOURCE_DIR) + "/tests/data") + "/" + name;
}

// Tables that LibreOffice, AbiWord and pandoc wrote for two rows of two
// cells (scripts/make_rtf_fixtures.sh): each reads as the text it was given.
TEST(RtfParserTest, TablesOtherProgramsWroteReadAsTheirText) {
  for (const char* writer : {"libreoffice", "abiword", "pandoc"}) {
    auto f = fw::BinaryStream::Open(fw::FolderItem(DataFile(std::string("table-") + writer + ".rtf")));
    ASSERT_TRUE(f) << writer;
    Recorder t;
    RtfParser p;
    p.Parse(*f, t);
    // Trimmed because the programs may put different blank lines around the table. The tab between
    // the cells and the return between the rows must still match exactly.
    EXPECT_EQ(Trimmed(t.text), "ab\tcd\r\xC3\xA4\xC3\xAB\t\xC3\xB6\xC3\xBC") << writer;
  }
}

TEST(RtfParserTest, AFontsCharacterSetReadsItsBytes) {
  // Font 0 names no character set and font 14 an unknown one, so both should fall back to the
  // document's code page. Font 15 names set 0, which counts as a choice of its own.
  const std::string table =
      "{\\fonttbl{\\f0\\fswiss Plain;}{\\f1\\fcharset238 CE;}{\\f2\\fcharset204 Cyr;}{\\f3\\fcharset161 Greek;}"
      "{\\f4\\fcharset128 Mincho;}{\\f5\\fcharset129 Batang;}{\\f6\\fcharset134 SimSun;}{\\f7\\fcharset136 MingLiU;}"
      "{\\f8\\fcharset162 Tur;}{\\f9\\fcharset163 Viet;}{\\f10\\fcharset177 Hebrew;}{\\f11\\fcharset178 Arabic;}"
      "{\\f12\\fcharset186 Baltic;}{\\f13\\fcharset222 Thai;}{\\f14\\fcharset99 Odd;}{\\f15\\fcharset0 Western;}}";
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\\f1 \\'c8l\\'e1nek", "\xC4\x8Cl\xC3\xA1nek"},                     // Článek
      {"\\f2 \\'cf\\'f0\\'e8", "\xD0\x9F\xD1\x80\xD0\xB8"},                 // При
      {"\\f3 \\'e1\\'e2", "\xCE\xB1\xCE\xB2"},                                // αβ
      {"\\f4 \\'82\\'a0\\'83A", "\xE3\x81\x82\xE3\x82\xA2"},                 // あア
      {"\\f5 \\'c7\\'d1", "\xED\x95\x9C"},                                     // 한
      {"\\f6 \\'c4\\'e3", "\xE4\xBD\xA0"},                                     // 你
      {"\\f7 \\'a4\\'a4", "\xE4\xB8\xAD"},                                     // 中
      {"\\f8 \\'fe", "\xC5\x9F"},                                              // ş
      {"\\f9 \\'d5", "\xC6\xA0"},                                              // Ơ
      {"\\f10 \\'e0", "\xD7\x90"},                                             // א
      {"\\f11 \\'c7", "\xD8\xA7"},                                             // ا
      {"\\f12 \\'e0", "\xC4\x85"},                                             // ą
      {"\\f13 \\'a1", "\xE0\xB8\x81"},                                         // ก
      // No character set, or one not known: the document's code page, not
      // what the font before left.
      {"\\f2 \\'cf\\f0 \\'c8", "\xD0\x9F\xC4\x8C"},
      {"\\f2 \\'cf\\f14 \\'c8", "\xD0\x9F\xC4\x8C"},
      {"\\f2 \\'cf\\f15 \\'c8", "\xD0\x9F\xC3\x88"},  // Western names its own
      {"{\\f4 \\'82\\'a0}\\'c8", "\xE3\x81\x82\xC4\x8C"},
  };
  // The document is in code page 1250, where byte C8 is Č, while in Western 1252 it is È. So after
  // the Cyrillic font 2, fonts 0 and 14 must give Č and font 15 È. In the last case the closing
  // brace ends font 4's double-byte reading, and C8 is Č again.
  for (const Case& c : cases)
    EXPECT_EQ(Text("{\\rtf1\\ansi\\ansicpg1250" + table + c.text + "}"), c.expected) << c.text;
  // Without \ansicpg a font without a character set reads as the \ansi one.
  EXPECT_EQ(Text("{\\rtf1\\ansi" + table + "\\f2 \\'cf\\f0 \\'c8}"), "\xD0\x9F\xC3\x88");
}

// A negative parameter stands for its value plus 65536: -4064 is 61472, or U+F020. The halves
// -10179 and -8704 become D83D and DE00, which join to U+1F600. The first half has to be held
// while its fallback "?" is skipped, or the pair could not join.
TEST(RtfParserTest, UnicodeEscapesAndTheirFallbacks) {
  const std::string dash = "\xE2\x80\x94";
  struct Case {
    const char* doc;
    std::string text;
  } cases[] = {
      {"\\u8212\\'97x", dash + "x"},
      {"\\u8212?x", dash + "x"},                 // \uc1 by default
      {"\\u8212\\par x", dash + "x"},            // a word is a fallback character too
      {"\\uc0\\u8212?x", dash + "?x"},
      {"\\uc2\\u8212??x", dash + "x"},
      {"\\uc2\\u8212\\'3f\\'3fx", dash + "x"},
      {"{\\uc3\\u8212?}x", dash + "x"},          // a brace ends the fallback
      {"{\\uc0 a}\\u8212?x", "a" + dash + "x"},  // the count is the group's
      {"\\u-4064?", "\xEF\x80\xA0"},
      {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},  // a surrogate pair joins
      {"\\u55357?\\u56832?", "\xF0\x9F\x98\x80"},
      {"\\u-8704?x", "x"},                          // a lone low half is dropped
      {"\\u8212 ", dash},
      {"\\u8212", dash},
      {"\\u99999999999?", ""},  // saturated: nothing past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(std::string("{") + c.doc + "}"), c.text) << c.doc;
  }
}

// A lead byte waits for its trail byte in whatever form that comes: escaped, as a plain letter or
// as an escaped backslash. If a word comes instead, the waiting byte turns into U+FFFD before the
// word writes anything, so the mark stands ahead of the return.
TEST(RtfParserTest, EscapedBytesReadInTheDocumentsEncoding) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"\\ansi caf\\'e9", "caf\xC3\xA9"},
      {"\\ansi caf\xE9", "caf\xC3\xA9"},  // plain bytes of 128 and above as well
      {"\\mac caf\\'8e", "caf\xC3\xA9"},
      {"caf\x8E", "caf\xC3\xA9"},  // no charset word: Mac Roman
      {"\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2", "\xE3\x81\x82\xE3\x81\x84"},
      {"\\ansi\\ansicpg932 \\'83A", "\xE3\x82\xA2"},        // trail byte written plainly
      {"\\ansi\\ansicpg932 \\'83\\\\", "\xE3\x82\xBD"},     // trail byte 0x5C escaped
      {"\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"\\ansi\\ansicpg949 \\'c7\\'d1", "\xED\x95\x9C"},
      {"\\ansi\\ansicpg950 \\'a4\\'a4", "\xE4\xB8\xAD"},
      {"\\ansi\\ansicpg932 \\'82\\par", "\xEF\xBF\xBD\r"},  // a cut character
  };
  // No space follows \rtf1 here. The case that begins with "caf" therefore also shows that a
  // letter ends the number and is itself kept as text.
  for (const Case& c : cases) EXPECT_EQ(Text(std::string("{\\rtf1") + c.doc + "}"), c.text) << c.doc;
}

TEST(RtfParserTest, DestinationsPopTheirStateAndSkipWhatIsNoText) {
  // The group of a destination takes its state with it.
  auto p = ParseText("{\\rtf1{\\b{\\*\\generator W;}}B}");
  ASSERT_NE(p->target.RunWith("B"), nullptr);
  EXPECT_FALSE(p->target.RunWith("B")->state.bold);
  EXPECT_EQ(p->parser->state.size(), 1u);

  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}b", "alinkb"},
      {"a{\\field{\\fldinst PAGE}{\\fldrslt 7}}b", "a7b"},
      {"a{\\pict\\pngblip\\picw10 89504e470d0a1a0a}b", "ab"},
      {"a{\\pict\\bin6 }}}{{{}b", "ab"},
      {"a{\\*\\shppict{\\pict\\wmetafile8 0100}}{\\nonshppict{\\pict\\wmetafile8 0100}}b", "ab"},
      {"a{\\info{\\title Read me}{\\author someone}}b", "ab"},
      {"a{\\header head}{\\footer foot}b", "ab"},
      {"a{\\object\\objemb{\\*\\objdata 0102}{\\result r}}b", "ab"},
  };
  // The stack is checked in each case as well as the text, since a destination that pops wrongly
  // may still yield the right words. In the \bin6 case the six braces }}}{{{ are data, and the
  // seventh closes the picture.
  for (const Case& c : cases) {
    auto q = ParseText(std::string("{\\rtf1 ") + c.doc + "}");
    EXPECT_EQ(q->target.text, c.text) << c.doc;
    EXPECT_EQ(q->parser->state.size(), 1u) << c.doc;
  }
}

TEST_F(FontHook, FontTableLookupsAndSubstitution) {
  {
    // parse starts just behind the word \fonttbl, so the table's own opening brace is not in the
    // input. Reading r next proves that it took the table's closing brace and nothing more.
    ByteFile f("{\\f0\\fswiss\\fcharset77 Helvetica;}{\\f1\\froman Times;}}rest");
    RtfScanner s(*f.stream);
    RtfFont t;
    EXPECT_TRUE(t.parse(s));
    EXPECT_EQ(s.ReadByte(), 'r');
    ASSERT_EQ(t.count(), 2);
    // The entries count from 1, in the order of the table, whatever numbers the fonts carry.
    EXPECT_EQ(t.name[1], "Helvetica");
    EXPECT_EQ(t.family[1], "fswiss");
    EXPECT_EQ(t.charset[1], 77);
    EXPECT_EQ(t.charset[2], -1);
    // Goes by the font's number, not its place: number 1 is Times, the second entry, which names
    // no character set. By place it would have been 77. A number not in the table gives 0, so -1
    // and 0 mean different things.
    EXPECT_EQ(t.getcharset(1), -1);
    EXPECT_EQ(t.getcharset(9), 0);
  }
  struct Case {
    const char* table;
    int32_t number;
    const char* font;
  } cases[] = {
      {"\\f0\\fswiss Helvetica;\\f1\\froman Times;}", 1, "Times"},
      {"{\\f2{\\*\\panose 020b0604020202020204}\\fswiss Arial;}}", 2, "Arial"},
      {"{\\f3 Arial{\\*\\falt Helvetica};}}", 3, "System"},  // name emptied: Geneva, not installed
      {"{\\f4\\froman  Times;}}", 4, "Times"},               // " Times" is no font: family's Times
      {"{\\f5\\fswiss Frutiger;}}", 5, "Helvetica"},
      {"{\\f6\\fmodern Nope;}}", 6, "Courier"},
      {"{\\f7\\fdecor Nope;}}", 7, "System"},
      {"{\\f8 times;}}", 8, "System"},                        // the hook here is exact; case is the desktop's
      {"{\\f9\\froman Arial;}{\\f9\\fmodern Courier;}}", 9, "Arial"},
      {"{\\f1 Arial;}}", 42, "System"},
  };
  // An installed name is used as it stands. Otherwise the family decides: \froman gives Times,
  // \fswiss Helvetica, \fmodern Courier, and the rest System. When two fonts share a number the
  // first one counts, and a number not in the table gives System.
  for (const Case& c : cases) {
    ByteFile f(c.table);
    RtfScanner s(*f.stream);
    RtfFont t;
    EXPECT_TRUE(t.parse(s)) << c.table;
    EXPECT_EQ(t.getfont(c.number), c.font) << c.table;
  }
  {
    // The input ends inside the table, which parse reports as false.
    ByteFile f("{\\f0 Arial;}{\\f1 Cut");
    RtfScanner s(*f.stream);
    RtfFont t;
    EXPECT_FALSE(t.parse(s));
  }
  // The writing side: fonts are numbered from 1 as they are added, so getid can use 0 for a name
  // it does not have. Its lookup ignores case, unlike the hook's.
  RtfFont w;
  w.addfont("Times");
  w.addfont("Geneva");
  EXPECT_EQ(w.getstring(), "{\\fonttbl{\\f1\\froman Times;}{\\f2\\fnil Geneva;}}");
  EXPECT_EQ(w.getid("GENEVA"), 2);
  EXPECT_EQ(w.getid("Nope"), 0);
}

TEST_F(FontHook, FontWordsInTheText) {
  const char* table = "{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman\\fcharset0 Times;}}";
  // \deff1 comes before the table, so its font can be looked up only once the table has been read.
  // The a has no font word of its own and shows that this happened.
  auto p = ParseText(std::string("{\\rtf1\\mac\\deff1") + table + "a\\f0 b\\f1 c}");
  EXPECT_EQ(p->target.RunWith("a")->state.font, "Times");  // the default font holds after the table
  EXPECT_EQ(p->target.RunWith("b")->state.font, "Helvetica");
  EXPECT_EQ(p->target.RunWith("c")->state.font, "Times");
  EXPECT_EQ(p->target.RunWith("c")->state.encoding, 0x500);  // fcharset0
  // Here \deff1 comes after the table and no longer changes the font in force, so a keeps
  // Helvetica.
  auto late = ParseText(std::string("{\\rtf1") + table + "\\deff1 a}");
  EXPECT_EQ(late->target.RunWith("a")->state.font, "Helvetica");
  // A table cut short is not kept, and the parse still ends in the usual way.
  auto cut = ParseText("{\\rtf1{\\fonttbl{\\f0 Arial;}");
  EXPECT_EQ(cut->parser->fonttable, nullptr);
  EXPECT_EQ(cut->target.calls.back(), 'E');
}

// Each semicolon adds the colour built so far, and so does the closing brace, which is why a table
// ending in a semicolon has its last colour twice. Parts not named carry over: \green255 after
// \red255 gives FFFF00. If the input ends without a brace, the unfinished colour is dropped but
// parse still succeeds.
TEST(RtfParserTest, ColourTable) {
  struct Case {
    const char* table;
    std::vector<fw::Color> colours;
  } cases[] = {
      {";\\red255\\green0\\blue0;\\red0\\green0\\blue255;}", {0, 0xFF0000, 0x0000FF, 0x0000FF}},
      {";\\red255;\\green255;}", {0, 0xFF0000, 0xFFFF00, 0xFFFF00}},
      {";\\red0\\green128\\blue0}", {0, 0x008000}},
      {"\\red255\\green0\\blue0;}", {0xFF0000, 0xFF0000}},
      {";{\\*\\x \\red9;}\\red300\\green-4;}", {0, 0xFF0000, 0xFF0000}},  // nested group skipped, held to a byte
      {";\\red1;\\red2", {0, 0x010000}},
  };
  for (const Case& c : cases) {
    ByteFile f(c.table);
    RtfScanner s(*f.stream);
    RtfColor t;
    EXPECT_TRUE(t.parse(s));
    EXPECT_EQ(t.c, c.colours) << c.table;
  }
  RtfColor t;
  t.c = {0, 0xFF0000, 0x0000FF};
  EXPECT_EQ(t.getcolor(1), 0xFF0000u);
  EXPECT_EQ(t.getcolor(0), 0u);
  // An index past either end gives 0 instead of reading outside the list.
  EXPECT_EQ(t.getcolor(3), 0u);
  EXPECT_EQ(t.getcolor(-1), 0u);
  // 0 is also the answer for a colour that is not in the table, so it cannot be told apart from
  // the first entry.
  EXPECT_EQ(t.getid(0x00FF00), 0);
  RtfColor w;
  w.addcolor(0xFF0000);
  // The lone semicolon after \colortbl is the empty first entry, which makes the added colour
  // number 1.
  EXPECT_EQ(w.getstring(), "{\\colortbl;\\red255\\green0\\blue0;}");

  auto p = ParseText("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\cb1 x\\cf0 y}");
  EXPECT_EQ(p->target.RunWith("x")->state.foregroundcolor, 0xFF0000u);
  EXPECT_EQ(p->target.RunWith("x")->state.backgroundcolor, 0xFF0000u);
  EXPECT_EQ(p->target.RunWith("y")->state.foregroundcolor, 0u);
}

TEST(RtfParserTest, StyleSheetAndBaseStyles) {
  auto p = ParseText(
      "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\snext1\\b\\fs28 Heading;}{\\ql Plain;}"
      "{\\*\\cs10 \\additive Default Paragraph Font;}{\\s2{\\*\\keycode \\shift\\ctrl n}\\sbasedon0 Heading 2;}}"
      "x}");
  const auto& st = p->parser->stylesheets;
  // All five groups take a place, including the \cs10 one, whose label and commands stay empty.
  // The later checks rely on these positions.
  ASSERT_EQ(st.size(), 5u);
  EXPECT_EQ(st[0]->id, 0);
  EXPECT_EQ(st[0]->label, "Normal");
  // 222 stands for no base here, and for no number of its own in the ids below. A missing next
  // style is -1 instead.
  EXPECT_EQ(st[0]->sbasedon, 222);
  EXPECT_EQ(st[0]->snext, -1);
  EXPECT_EQ(st[1]->id, 1);
  EXPECT_EQ(st[1]->sbasedon, 0);
  EXPECT_EQ(st[1]->snext, 1);
  EXPECT_EQ(st[1]->label, "Heading");
  // Commands and parameters run in parallel: "b" goes with 1, the value recorded for a word
  // without a number, and "fs" with 28. \sbasedon and \snext go into their own fields and are not
  // recorded for replay.
  EXPECT_EQ(st[1]->commands, (std::vector<std::string>{"b", "fs"}));
  EXPECT_EQ(st[1]->parameters, (std::vector<int32_t>{1, 28}));
  EXPECT_EQ(st[2]->id, 222);
  EXPECT_EQ(st[2]->commands, (std::vector<std::string>{"ql"}));
  EXPECT_EQ(st[3]->id, 222);
  EXPECT_TRUE(st[3]->label.empty());
  EXPECT_TRUE(st[3]->commands.empty());
  EXPECT_EQ(st[4]->id, 2);
  // The nested \keycode group is skipped whole, so neither its words nor its n get into the label,
  // and the \sbasedon after it is still read.
  EXPECT_EQ(st[4]->label, "Heading 2");
  EXPECT_EQ(p->target.text, "x");

  // Bases first; a ring is applied once round; a missing style changes nothing.
  auto q = ParseText(
      "{\\rtf1{\\stylesheet{\\s1\\sbasedon2\\fs40 One;}{\\s2\\sbasedon1\\b\\fs20 Two;}{\\s3\\sbasedon3\\i Three;}}"
      "\\s1 a\\plain\\s2 b\\plain\\s3 c\\plain\\s9 d}");
  EXPECT_TRUE(q->target.RunWith("a")->state.bold);
  EXPECT_EQ(q->target.RunWith("a")->state.textsize, 20);  // base 2 first, then 1's own fs40
  // The same ring entered from style 2: style 1's fs40 comes first, then its own fs20, which gives
  // 10.
  EXPECT_EQ(q->target.RunWith("b")->state.textsize, 10);
  EXPECT_TRUE(q->target.RunWith("c")->state.italic);
  EXPECT_FALSE(q->target.RunWith("d")->state.bold);

  // A long chain of bases is cut, not followed into the stack.
  std::string doc = "{\\rtf1{\\stylesheet";
  // Each style names the next as its base, and the last names one that does not exist. Followed by
  // recursion without a limit, such a chain could exhaust the stack. Just the text is checked, not
  // how many of the bases were applied.
  for (int i = 1; i <= 5000; ++i) doc += "{\\s" + std::to_string(i) + "\\sbasedon" + std::to_string(i + 1) + "\\b S;}";
  doc += "}\\s1 x}";
  EXPECT_EQ(Text(doc), "x");
}

TEST(RtfParserTest, StyleReplayDoesNotReadTheDocument) {
  // A style that records a destination or \u must not eat the text.
  auto p = ParseText("{\\rtf1{\\stylesheet{\\s1\\fonttbl\\u8212\\pict\\b S;}}\\s1 kept}");
  EXPECT_EQ(p->target.text, "\xE2\x80\x94kept");
  EXPECT_TRUE(p->target.RunWith("kept")->state.bold);
}

// Only Write is replaced, so the other calls are still recorded and the test can see what follows
// the error.
class ThrowingTarget : public Recorder {
 public:
  void Write(std::string_view) override { throw std::runtime_error("full"); }
};

TEST(RtfParserTest, AnErrorStillEndsWithPostprocess) {
  ThrowingTarget t;
  RtfParser p;
  ByteFile f("{\\rtf1 boom}");
  // The error has to reach the caller as well. Postprocess runs on the way out and does not
  // replace it.
  EXPECT_THROW(p.Parse(*f.stream, t), std::runtime_error);
  EXPECT_EQ(t.calls.front(), 'P');
  EXPECT_EQ(t.calls.back(), 'E');
}

TEST(RtfParserTest, DeepNestingIsCutSafely) {
  std::string doc = "{\\rtf1 ";
  for (int i = 0; i < 5000; ++i) doc += "{\\b ";
  doc += "deep";
  for (int i = 0; i < 5000; ++i) doc += "}";
  doc += " top}";
  auto p = ParseText(doc);
  // The text nested too deep is dropped, but its braces must still be counted. Otherwise one of
  // the 5000 closing braces would be taken for the document's own, and " top" would be lost.
  EXPECT_EQ(p->target.text, " top");
  EXPECT_EQ(p->target.calls.back(), 'E');

  // None of these braces is ever closed, so the stack has to be bounded while reading and cannot
  // count on later pops.
  std::string open(200000, '{');
  auto q = ParseText(open + "text");
  EXPECT_LE(q->parser->state.size(), RtfParser::kMaxDepth);
  EXPECT_EQ(q->target.calls.back(), 'E');
}

TEST(RtfParserTest, HostileInputsEndCleanly) {
  const std::vector<std::string> docs = {
      "{\\rtf1{\\fonttbl{\\f0 Ari",
      "{\\rtf1 \\'",
      "{\\rtf1 \\'4",
      "{\\rtf1{\\stylesheet{\\s1 ",
      "{\\rtf1{\\colortbl;\\red",
      "{\\rtf1\\u",
      "{\\rtf1\\uc99999999\\u8212",
      "{\\rtf1{\\info{\\title ",
      "{\\rtf1{\\*",
      "\\",
      "}}}}",
      "{\\rtf1\\bin99999999999 x}",
      "{\\rtf1\\bin-100 x}",
      "{\\rtf1\\bin2147483647",
      "{\\rtf1\\fs99999999999999999999 x\\expnd-99999999999 y\\cf99999999999\\f-99999999999 z}",
      "{\\rtf1\\ansicpg932 \\'82",
      std::string("{\\rtf1 \0\x01\xFF\xFE}", 9),
  };
  for (const std::string& d : docs) {
    auto p = ParseText(d);
    EXPECT_EQ(p->target.calls.front(), 'P') << d;
    EXPECT_EQ(p->target.calls.back(), 'E') << d;
    // Exactly one Postprocess: an input that fails or breaks off must not trigger it a second
    // time.
    EXPECT_EQ(std::count(p->target.calls.begin(), p->target.calls.end(), 'E'), 1) << d;
  }
  // A negative length skips nothing, so the x after it is still text.
  EXPECT_EQ(Text("{\\rtf1\\bin-100 x}"), "x");
  auto huge = ParseText("{\\rtf1\\fs99999999999999999999 x}");
  // The number stops at the largest 32-bit value instead of wrapping, and is then halved like any
  // other \fs.
  EXPECT_EQ(huge->target.RunWith("x")->state.textsize, 2147483647 / 2.0);
}

TEST(RtfParserTest, RandomDocumentsNeverHang) {
  const std::vector<std::string> pieces = {
      "{", "}", "\\", "\\b", "\\fs", "-", "12", " ", "\\'", "e9", "\\u", "\\uc", "\\bin", "\\fonttbl",
      "\\colortbl", "\\stylesheet", "\\*", "\\pict", "\\s", "\\sbasedon", "\\f", "\\cf", ";", "x", "\xE9",
      "\\ansicpg932", "\\ansicpg1251", "\r\n", "\\par", "\\field", "\\fldrslt", "\\info", "\\~", "\\\\"};
  // The fixed seed gives the same documents on each run, so a failure can be repeated. Taking
  // remainders of the raw numbers keeps it so across standard libraries, whose distribution
  // classes may differ.
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    std::string doc;
    int n = static_cast<int>(rng() % 200);
    // The pieces are joined without separators, so neighbours can merge into new words: "\b" and
    // "12" make \b12, "\'" and "e9" an escaped byte.
    for (int i = 0; i < n; ++i) doc += pieces[rng() % pieces.size()];
    auto p = ParseText(doc);
    ASSERT_EQ(p->target.calls.back(), 'E') << doc;
    // Surplus closing braces must not take away the last state.
    ASSERT_GE(p->parser->state.size(), 1u);
  }
}

// Inputs kept from the RTF fuzzer (scripts/fuzz.sh), and any it ever stopped
// on: each keeps the reader's promises, as the fuzzer checks them.
TEST(RtfParserTest, KeptFuzzerInputsKeepTheReadersPromises) {
  const std::string dir = DataFile("");
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 matches only at the start of the name, so other test data in the
    // directory is passed over.
    if (name.rfind("fuzz-rtf-", 0) != 0) continue;
    SCOPED_TRACE(name);
    auto f = fw::BinaryStream::Open(fw::FolderItem(entry.path().string()));
    ASSERT_TRUE(f);
    CheckedTarget t;
    RtfParser p;
    p.Parse(*f, t);
    // Called after Parse and before fault is read.
    t.Finish();
    EXPECT_EQ(t.fault, "");
    EXPECT_GE(p.state.size(), 1u);
    EXPECT_LE(p.state.size(), RtfParser::kMaxDepth);
    ++seen;
  }
  // Without this the test would pass on a directory that holds no such inputs.
  EXPECT_GT(seen, 0);
}

TEST(RtfParserTest, TheBundledReadMeReadsWithItsTables) {
  auto f = fw::BinaryStream::Open(fw::FolderItem(std::string(KESTROVA_SOURCE_DIR) + "/resources/ReadMe.rtf"));
  if (!f) GTEST_SKIP() << "no ReadMe yet";
  Recorder t;
  RtfParser p;
  p.Parse(*f, t);
  EXPECT_EQ(t.calls.back(), 'E');
  EXPECT_NE(t.text.find("Kestrova"), std::string::npos);
  // The document's markup must not leak into the text, so no backslash or opening brace may be
  // left in it.
  EXPECT_EQ(t.text.find("\\"), std::string::npos);
  EXPECT_EQ(t.text.find("{"), std::string::npos);
  // The tables are kept by the parser and can still be examined after Parse.
  EXPECT_NE(p.fonttable, nullptr);
  EXPECT_NE(p.colortable, nullptr);
}

}  // namespace

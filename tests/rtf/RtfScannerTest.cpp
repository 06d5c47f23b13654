// The scanner's tokens, the character state and the text encodings.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "framework/core/TextEncoding.h"
#include "tests/rtf/ByteFile.h"
#include "rtf/RtfScanner.h"
#include "rtf/RtfState.h"

namespace {

// What one scan gives back; parameter starts as the value the caller passed in, so a case can tell
// a parameter that was set from one left alone.
struct Token {
  std::string command;
  int32_t parameter;
  int next;  // the byte the caller reads next; -1 at the end
};

// Scans one control after the leading backslash of bytes.
Token Scan(const std::string& bytes, int32_t parameterIn = 77) {
  ByteFile f(bytes);
  RtfScanner s(*f.stream);
  // RtfParseCommand expects the backslash to be consumed already; this read leaves the scanner on
  // the first byte of the control.
  EXPECT_EQ(s.ReadByte(), '\\');
  Token t{"", parameterIn, 0};
  s.RtfParseCommand(t.command, t.parameter);
  t.next = s.ReadByte();
  return t;
}

// Each case scans one control from fresh bytes and checks where the scanner stops. A word without
// digits gets 1, a lone minus gives 0, and a number beyond 32 bits is held at the nearest limit.
// In "\sa12-3 x" the number ends at 12, yet the "-3" and the blank are consumed too, so x comes
// next. After "\'" two bytes are taken even when they are not hex digits, as "\'zzx" shows; a
// single digit before the end still counts, so "\'e" gives 14.
TEST(RtfScannerTest, ControlWordsSymbolsAndEscapes) {
  struct Case {
    const char* bytes;
    const char* command;
    int32_t parameter;
    // Bytes come back as 0 to 255, so 0xE9 is 233 and can't be confused with the -1 that marks the
    // end.
    int next;
  } cases[] = {
      {"\\b0x", "b", 0, 'x'},
      {"\\b  x", "b", 1, ' '},  // one blank swallowed, the second left
      {"\\b\\i", "b", 1, '\\'},
      {"\\b}", "b", 1, '}'},
      {"\\b\tx", "b", 1, '\t'},
      {"\\b\rx", "b", 1, '\r'},
      {"\\b\xE9x", "b", 1, 0xE9},
      {"\\fi-360 x", "fi", -360, 'x'},
      {"\\li- x", "li", 0, 'x'},
      {"\\sa12-3 x", "sa", 12, 'x'},
      {"\\'e9x", "'", 233, 'x'},
      {"\\'E9 ", "'", 233, ' '},
      {"\\'zzx", "'", 0, 'x'},
      {"\\'e", "'", 14, -1},
      {"\\{x", "{", 77, 'x'},  // a symbol leaves the parameter alone
      {"\\\\x", "\\", 77, 'x'},
      {"\\~", "~", 77, -1},
      {"\\par", "par", 1, -1},
      {"\\fs2", "fs", 2, -1},
      {"\\", "", 1, -1},
      {"\\fs99999999999 x", "fs", 2147483647, 'x'},
      {"\\fs-99999999999 x", "fs", -2147483647 - 1, 'x'},
      {"\\fs2147483648 x", "fs", 2147483647, 'x'},
      {"\\fs-2147483648 x", "fs", -2147483647 - 1, 'x'},
  };
  for (const Case& c : cases) {
    Token t = Scan(c.bytes);
    EXPECT_EQ(t.command, c.command) << c.bytes;
    EXPECT_EQ(t.parameter, c.parameter) << c.bytes;
    EXPECT_EQ(t.next, c.next) << c.bytes;
  }
}

// The command keeps kMaxWord letters, but the scanner must still run over all 10000. If it stopped
// at the cut, the remaining letters would come next in place of the parameter 1 and the x.
TEST(RtfScannerTest, OverlongWordIsCutAndMatchesNothing) {
  std::string word(10000, 'b');
  Token t = Scan("\\" + word + "1 x");
  EXPECT_EQ(t.command.size(), RtfScanner::kMaxWord);
  EXPECT_EQ(t.parameter, 1);
  EXPECT_EQ(t.next, 'x');
}

TEST(RtfScannerTest, LabelsAndIgnoredGroups) {
  {
    // The semicolon that ends a label is consumed with it and is not part of the result.
    ByteFile f("Times New Roman;x");
    RtfScanner s(*f.stream);
    EXPECT_EQ(s.RtfParseLabel(), "Times New Roman");
    EXPECT_EQ(s.ReadByte(), 'x');
  }
  {
    // A closing brace ends the label too, but stays unread, so the caller still sees the group
    // end.
    ByteFile f("Arial}x");
    RtfScanner s(*f.stream);
    EXPECT_EQ(s.RtfParseLabel(), "Arial");
    EXPECT_EQ(s.ReadByte(), '}');
  }
  {
    ByteFile f("Cut");
    RtfScanner s(*f.stream);
    EXPECT_EQ(s.RtfParseLabel(), "Cut");
    EXPECT_TRUE(s.EndOfFile());
  }
  {
    // The scan starts inside a group, at depth one. The brace after a raises it to two, the
    // escaped brace doesn't count, the brace after c brings it back to one and the brace after d
    // closes the group, so e is next.
    ByteFile f("a{b\\}c}d}e");
    RtfScanner s(*f.stream);
    s.RtfIgnoreGroup();
    EXPECT_EQ(s.ReadByte(), 'e');
  }
  {
    // The four bytes after "\bin4 " are raw data, so their braces close nothing; the fifth brace
    // ends the group.
    ByteFile f("\\bin4 }}}}}e");
    RtfScanner s(*f.stream);
    s.RtfIgnoreGroup();
    EXPECT_EQ(s.ReadByte(), 'e');
  }
  // Negative or huge binary lengths and groups that never close. Wherever the scanner stops, it
  // must neither move backwards nor pass the end of the data.
  for (const char* hostile : {"\\bin-5 }e", "\\bin2147483647 }e", "{{{{", "\\bin99999999999"}) {
    ByteFile f(hostile);
    RtfScanner s(*f.stream);
    int64_t before = s.Position();
    s.RtfIgnoreGroup();
    EXPECT_GE(s.Position(), before) << hostile;
    EXPECT_LE(s.Position(), s.Length()) << hostile;
  }
}

TEST(RtfScannerTest, ServesBytesAcrossBlocksAndSyncsTheStream) {
  std::string bytes(200000, 'a');
  // The one byte that isn't plain text, far enough in that the text before it may come in several
  // runs.
  bytes[70000] = '\\';
  ByteFile f(bytes);
  {
    RtfScanner s(*f.stream);
    size_t got = 0;
    for (;;) {
      std::string_view run = s.TakeText();
      got += run.size();
      // An empty run means that no text stands at the current position, so the loop ends at the
      // backslash without consuming it.
      if (run.empty()) break;
    }
    EXPECT_EQ(got, 70000u);
    EXPECT_EQ(s.ReadByte(), '\\');
    s.StepBack();
    EXPECT_EQ(s.Position(), 70000);
    // Skipping further than the data reaches stops at the end; it doesn't fail or run past it.
    s.Skip(1000000);
    EXPECT_TRUE(s.EndOfFile());
    EXPECT_EQ(s.ReadByte(), -1);
  }
  // The stream is asked only after the inner scope has destroyed the scanner.
  EXPECT_EQ(f.stream->Position(), 200000);
}

// Two is the least number of digits, not the most: 5 is padded to "05", while 256 keeps all three.
TEST(RtfScannerTest, Hex2) {
  EXPECT_EQ(RtfScanner::Hex2(5), "05");
  EXPECT_EQ(RtfScanner::Hex2(10), "0A");
  EXPECT_EQ(RtfScanner::Hex2(255), "FF");
  EXPECT_EQ(RtfScanner::Hex2(256), "100");
}

TEST(RtfStateTest, DefaultsPlainAndClone) {
  RtfState s;
  EXPECT_EQ(s.font, "System");
  EXPECT_EQ(s.textsize, 12);
  EXPECT_EQ(s.foregroundcolor, 0u);
  EXPECT_EQ(s.alignment, 1);
  EXPECT_EQ(s.encoding, 0);
  EXPECT_FALSE(s.bold || s.italic || s.underline || s.outline || s.shadow || s.capitals || s.smallcapitals);

  s.bold = s.smallcapitals = true;
  s.expanded = 2;
  s.textsize = 20;
  s.foregroundcolor = 0xFF0000;
  // SetPlain clears the styles and the expansion but keeps the text size and the colour.
  s.SetPlain();
  EXPECT_FALSE(s.bold || s.smallcapitals);
  EXPECT_EQ(s.expanded, 0);
  EXPECT_EQ(s.textsize, 20);
  EXPECT_EQ(s.foregroundcolor, 0xFF0000u);

  // The clone shares nothing with its source: changes made to c don't show in s, and the new
  // alignment of s doesn't show in c.
  fw::Ref<RtfState> c = s.Clone();
  c->font = "Courier";
  c->italic = true;
  s.alignment = 3;
  EXPECT_EQ(s.font, "System");
  EXPECT_FALSE(s.italic);
  EXPECT_EQ(c->alignment, 1);
  EXPECT_EQ(c->textsize, 20);
}

TEST(RtfStateTest, SetEncodingTable) {
  struct Case {
    const char* keyword;
    int32_t value;
    int32_t encoding;  // -1: unchanged
  } cases[] = {
      {"mac", 0, 0},         {"ANSI", 0, 0x500},     {"pc", 0, 0x500},        {"pca", 0, 0x500},
      {"ansicp", 1252, 0x500}, {"ansicpg", 1251, 0x502}, {"ansicp", 932, 0x420}, {"ansicpg", 950, 0x423},
      {"ansicp", 1361, 0x510}, {"ansicp", 437, -1},     {"ansicp", 850, -1},     {"fcharset", 0, 0x500},
      {"fcharset", 77, 0},   {"fcharset", 136, 0x423}, {"fcharset", 128, 0x420}, {"fcharset", 129, 0x422},
      {"fcharset", 130, 0x510}, {"fcharset", 134, 0x421}, {"fcharset", 161, 0x503}, {"fcharset", 162, 0x504},
      {"fcharset", 163, 0x508}, {"fcharset", 177, 0x505}, {"fcharset", 178, 0x506}, {"fcharset", 186, 0x507},
      {"fcharset", 204, 0x502}, {"fcharset", 222, 0x41D}, {"fcharset", 238, 0x501}, {"fcharset", 89, 0x007},
      {"fcharset", 1, -1},   {"fcharset", 2, -1},     {"fcharset", -1, -1},    {"fcharset", 99, -1},
      {"deflang", 1033, -1}, {"bogus", 1252, -1},
  };
  for (const Case& c : cases) {
    RtfState s;
    // A value that no row expects, so a keyword that leaves the encoding alone can be told from
    // one that sets it, even to 0.
    s.encoding = 0x1234;
    s.SetEncoding(c.keyword, c.value);
    EXPECT_EQ(s.encoding, c.encoding < 0 ? 0x1234 : c.encoding) << c.keyword << " " << c.value;
  }
}

TEST(RtfStateTest, DecodeAndDecodeUnicode) {
  // A new state has encoding 0, so the same byte 0xE9 reads as Mac Roman here and as another
  // letter once the encoding changes.
  RtfState s;
  EXPECT_EQ(s.Decode(0xE9), "\xC3\x88");  // Mac Roman: E-grave
  EXPECT_EQ(s.Decode(0x8E), "\xC3\xA9");
  s.SetEncoding("ansi", 0);
  EXPECT_EQ(s.Decode(0xE9), "\xC3\xA9");
  EXPECT_EQ(s.Decode(0x80), "\xE2\x82\xAC");  // the euro of code page 1252
  s.SetEncoding("ansicpg", 1251);
  EXPECT_EQ(s.Decode(0xC0), "\xD0\x90");  // Cyrillic A
  s.SetEncoding("ansicpg", 1253);
  EXPECT_EQ(s.Decode(0xE1), "\xCE\xB1");  // alpha

  // The number is a Unicode code point, so the state's encoding must not affect the result.
  for (int32_t enc : {0, 0x500}) {
    RtfState u;
    u.encoding = enc;
    EXPECT_EQ(u.DecodeUnicode(233), "\xC3\xA9");
  }
  EXPECT_EQ(s.DecodeUnicode(-4064), "\xEF\x80\xA0");  // 61472, as RTF writes it
  EXPECT_EQ(s.DecodeUnicode(0x1F600), "\xF0\x9F\x98\x80");
  // Half of a surrogate pair is no character by itself and gives empty text, as do numbers outside
  // Unicode's range.
  EXPECT_EQ(s.DecodeUnicode(0xD800), "");
  EXPECT_EQ(s.DecodeUnicode(0x7FFFFFFF), "");
  EXPECT_EQ(s.DecodeUnicode(-2147483647 - 1), "");
}

TEST(TextEncodingTest, CodesCodePagesAndFallbacks) {
  EXPECT_EQ(fw::TextEncodingFromCodePage(1252), 0x500);
  EXPECT_EQ(fw::TextEncodingFromCodePage(936), 0x421);
  EXPECT_EQ(fw::TextEncodingFromCodePage(12345), -1);
  // Mac Roman, code 0 and below.
  EXPECT_EQ(fw::TextToUTF8("\xD1\xA5\xDB", 0), "\xE2\x80\x94\xE2\x80\xA2\xE2\x82\xAC");
  EXPECT_EQ(fw::TextToUTF8("\x8E", -5), "\xC3\xA9");
  // An unknown code reads as Latin-1.
  EXPECT_EQ(fw::TextToUTF8("a\xE9", 0x7777), "a\xC3\xA9");
  // Two-byte code pages, whole characters.
  EXPECT_EQ(fw::CodePageToUTF8("\x82\xA0", 932), "\xE3\x81\x82");     // hiragana a
  EXPECT_EQ(fw::CodePageToUTF8("\xC4\xE3", 936), "\xE4\xBD\xA0");     // ni
  EXPECT_EQ(fw::CodePageToUTF8("\xC7\xD1", 949), "\xED\x95\x9C");     // han
  EXPECT_EQ(fw::CodePageToUTF8("\xA4\xA4", 950), "\xE4\xB8\xAD");     // zhong
  EXPECT_EQ(fw::CodePageToUTF8("\xC0", 1251), "\xD0\x90");
  // Converters that wait for a combining mark still give a lone letter.
  EXPECT_EQ(fw::CodePageToUTF8("\xE0", 1255), "\xD7\x90");
  EXPECT_EQ(fw::CodePageToUTF8("\xD5", 1258), "\xC6\xA0");
  // A cut-off character and a byte with no character give replacements.
  EXPECT_EQ(fw::CodePageToUTF8("a\x82", 932), "a\xEF\xBF\xBD");
  EXPECT_EQ(fw::CodePageToUTF8("\x81", 1252), "\xEF\xBF\xBD");
  // Whether a byte opens a two-byte character depends on the encoding: 0x82 does under 0x420, but
  // not under the single-byte 0x500.
  EXPECT_TRUE(fw::TextEncodingIsLeadByte(0x420, 0x82));
  EXPECT_FALSE(fw::TextEncodingIsLeadByte(0x420, 0xA0));
  EXPECT_FALSE(fw::TextEncodingIsLeadByte(0x500, 0x82));
}

TEST(TextEncodingTest, MacRomanMatchesTheSystemConverter) {
  // The system's MACINTOSH table is an older one: no euro (0xDB), a Greek
  // delta for the increment sign (0xC6), no Apple logo (0xF0).
  iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Only the upper half is compared; the bytes below 0x80 are left out.
  for (int b = 0x80; b < 0x100; ++b) {
    if (b == 0xDB || b == 0xC6 || b == 0xF0) continue;
    char in = static_cast<char>(b);
    char* inp = &in;
    size_t inLeft = 1;
    char out[8];
    char* outp = out;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1));
    // iconv has moved outp past what it wrote, so the distance from out is the length of the UTF-8
    // text.
    EXPECT_EQ(fw::TextToUTF8(std::string(1, in), 0), std::string(out, static_cast<size_t>(outp - out))) << b;
  }
  iconv_close(cd);
}

}  // namespace

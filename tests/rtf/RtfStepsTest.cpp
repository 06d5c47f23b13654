// The reader's worked-out steps (runs of words done as the fields they set
// and the words they write, styles applied as their effect, states kept
// once) against the same reader doing every word by itself: over the
// bundled ReadMe, every RTF file in tests/data (documents other programs
// wrote and the fuzzer's finds), random documents and a document of more
// distinct states than the reader keeps, the target gets the same calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfState.h"
#include "rtf/RtfTarget.h"
#include "tests/rtf/ByteFile.h"
#include "tests/rtf/InstalledFonts.h"
#include "tests/rtf/TranscriptTarget.h"

namespace {

template <typename Parser>
std::string CallsFor(const std::string& doc, size_t* depth = nullptr) {
  ByteFile f(doc);
  TranscriptTarget t;
  Parser p;
  p.Parse(*f.stream, t);
  if (depth) *depth = p.state.size();
  return t.calls + "at " + std::to_string(f.stream->Position()) + "\n";
}

bool SomeFonts(const std::string& name) { return name == "Times" || name == "Helvetica" || name == "Courier"; }

class StepsTest : public ::testing::Test {
 protected:
  InstalledFonts fonts_{SomeFonts};
  // Both ways, the same calls and the same stack and stream position after.
  static void ExpectSameCalls(const std::string& doc, const std::string& what) {
    size_t fast = 0, slow = 0;
    const std::string a = CallsFor<RtfParser>(doc, &fast), b = CallsFor<WordByWordParser>(doc, &slow);
    EXPECT_EQ(fast, slow) << what;
    if (a == b) return;
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    ADD_FAILURE() << what << ": the calls part at byte " << at << ":\n  steps:        " << a.substr(from, 160)
                  << "\n  word by word: " << b.substr(from, 160);
  }
};

std::string Bytes(const std::string& path) { return fw::FolderItem(path).ReadAll(); }

std::string DataFolder() {
  const char* data = std::getenv("KESTROVA_TEST_DATA");
  return data ? std::string(data) : std::string(KESTROVA_SOURCE_DIR) + "/tests/data";
}

TEST_F(StepsTest, TheReadMeAndTheRtfFilesKeptReadTheSame) {
  ExpectSameCalls(Bytes(std::string(KESTROVA_SOURCE_DIR) + "/resources/ReadMe.rtf"), "ReadMe.rtf");
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
    if (entry.path().extension() != ".rtf") continue;
    ExpectSameCalls(Bytes(entry.path().string()), entry.path().filename().string());
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

TEST_F(StepsTest, RandomDocumentsReadTheSame) {
  // Tables, styles (based on one another, one that writes, one that changes
  // the code page), switches, escapes, groups and destinations, at random.
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\froman\\fcharset204 "
      "Times;}{\\f2\\fnil\\fcharset128 Mincho;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\b\\fs32\\cf1 Heading;}{\\s2\\sbasedon1\\i\\ul\\cf2 "
      "Note;}{\\s3\\sbasedon4\\caps Ring;}{\\s4\\sbasedon3\\plain\\qc\\f1 Ring 2;}{\\s5\\'e9\\expnd4 Writes;}"
      "{\\s6\\uc2\\ansicpg1251\\f2 Code page;}}\n";
  const std::vector<std::string> pieces = {
      "{", "}", " ", "x", "ab ", "\\par ", "\\par\n", "\\line ", "\\tab ", "\\cell ", "\\row ", "\\b ", "\\b0 ", "\\i",
      "\\i0 ", "\\ul ", "\\ulnone ", "\\plain ", "\\pard ", "\\pard\\plain\\s0\\f0\\fs24 ", "\\s1 ", "\\s2 ", "\\s3 ",
      "\\s4 ", "\\s5 ", "\\s6 ", "\\s9 ", "\\f0 ", "\\f1 ", "\\f2 ", "\\f7 ", "\\fs20 ", "\\fs0 ", "\\cf1 ", "\\cb2 ",
      "\\qc ", "\\qj ", "\\caps ", "\\scaps ", "\\expnd-2 ", "\\'e9", "\\'82\\'a0", "\\'83A", "\xE9", "\\u8212?",
      "\\u-10179?\\u-8704?", "\\uc0 ", "\\uc2 ", "\\bullet ", "\\emdash\\b ", "\\ldblquote\\i ", "\\{", "\\\\", "\\~",
      "{\\*\\ignored x}", "{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt y}}", "\\bin3 abc", "\\ansi ", "\\mac ",
      "\\deff1 ", "\\nosuchword ", "\\B\\I ", "\\fs24-3 ", "\\b2 ", "\\li360\\ri0\\sb120 "};
  std::mt19937 rng(23);
  for (int round = 0; round < 400; ++round) {
    std::string doc = round % 4 == 0 ? "{\\rtf1 " : head;
    const int n = 50 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) doc += pieces[rng() % pieces.size()];
    ExpectSameCalls(doc + "}", "random document " + std::to_string(round));
    if (HasFailure()) return;
  }
}

TEST_F(StepsTest, ADocumentOfEverNewStatesReadsTheSame) {
  // More distinct sizes than the reader keeps states, and runs of words that
  // never come again, between runs that do.
  std::string doc = "{\\rtf1 ";
  for (size_t i = 1; i <= RtfParser::kMostKept + 3000; ++i)
    doc += "\\fs" + std::to_string(i) + (i % 7 == 0 ? "\\b x\\b0 " : " y");
  ExpectSameCalls(doc + "}", "ever new states");
}

}  // namespace

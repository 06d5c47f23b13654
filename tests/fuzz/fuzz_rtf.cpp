// libFuzzer target: arbitrary bytes as an RTF document, read by the RTF
// reader into a target that checks the reader's promises (tests/rtf/
// CheckedTarget.h), and again word by word into a transcript of every call
// (tests/rtf/TranscriptTarget.h), which the reader's worked-out steps must
// give as well. It links the reader alone: no window, no GUI platform, and a
// fixed set of installed fonts. A broken promise, a group stack past the
// reader's limit, calls unlike the word-by-word reading's, a crash, a read
// out of bounds, a leak or a hang is a finding (scripts/fuzz.sh; kept finds
// in tests/data/fuzz-rtf-*.rtf).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/core/BinaryStream.h"
#include "framework/core/FolderItem.h"
#include "rtf/RtfFont.h"
#include "rtf/RtfParser.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/rtf/CheckedTarget.h"
#include "tests/rtf/TranscriptTarget.h"

namespace {

std::string g_folder;

void RemoveFolder() { fixtures::RemoveTree(g_folder); }

bool SomeFonts(const std::string& name) { return name == "Times" || name == "Helvetica" || name == "Courier"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_folder = fixtures::MakeTempFolder("kp-fuzz-rtf");
  std::atexit(RemoveFolder);
  RtfFont::FontInstalled = SomeFonts;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_folder + "/ReadMe.rtf";
  fixtures::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  fw::Ref<fw::BinaryStream> stream = fw::BinaryStream::Open(fw::FolderItem(path));
  if (!stream) return 0;
  CheckedTarget target;
  RtfParser parser;
  parser.Parse(*stream, target);
  target.Finish();
  if (!target.fault.empty() || parser.state.empty() || parser.state.size() > RtfParser::kMaxDepth) __builtin_trap();
  if (stream->Position() > static_cast<int64_t>(size)) __builtin_trap();
  // The same calls with the steps and word by word.
  std::string calls[2];
  for (int byWords = 0; byWords < 2; ++byWords) {
    fw::Ref<fw::BinaryStream> again = fw::BinaryStream::Open(fw::FolderItem(path));
    if (!again) return 0;
    TranscriptTarget t;
    if (byWords) {
      WordByWordParser p;
      p.Parse(*again, t);
    } else {
      RtfParser p;
      p.Parse(*again, t);
    }
    calls[byWords] = t.calls;
  }
  if (calls[0] != calls[1]) __builtin_trap();
  return 0;
}

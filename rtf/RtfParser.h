#pragma once
// A one-pass RTF reader: it follows the document's groups with a stack of
// character states, reads the font, colour and style tables, and renders
// the text with its formatting into an RtfTarget (text as UTF-8).
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/Object.h"
#include "rtf/RtfColor.h"
#include "rtf/RtfFont.h"
#include "rtf/RtfState.h"
#include "rtf/RtfStylesheet.h"

namespace fw {
class BinaryStream;
class ProgressBar;
}  // namespace fw
class RtfScanner;
class RtfTarget;

class RtfParser {
 public:
  RtfParser();
  virtual ~RtfParser() = default;
  RtfParser(const RtfParser&) = delete;
  RtfParser& operator=(const RtfParser&) = delete;

  // Renders the document from the stream's position into target:
  // Preprocess, then the text and states, then Postprocess, which comes
  // also when reading stops at a surplus "}" or on an error (the error then
  // goes on to the caller). The caller opens and closes the stream.
  virtual void Parse(fw::BinaryStream& stream, RtfTarget& target);
  // Reads the rest of the "stylesheet" group into stylesheets.
  virtual void ParseStylesheet();
  // Passes over the rest of the "info" group.
  virtual void ParseInfo();
  // Gives a control word (without its backslash) or symbol its meaning,
  // then hands the target a copy of the current state.
  virtual void DoCommand(const std::string& word, int32_t value);
  // Applies the style numbered id, its bases first.
  virtual void ApplyStyle(int32_t id);
  // Passes text to the current target; dropped without one.
  virtual void Write(const std::string& text);
  // Writes a listing of the tables to the current target.
  virtual void Test();
  virtual void Version() const {}
  void SetProgressBar(fw::ProgressBar* bar) { progress = bar; }

  // The group stack: front() (index 0) is the state in force, back() the base.
  std::deque<fw::Ref<RtfState>> state;
  std::vector<fw::Ref<RtfStylesheet>> stylesheets;
  fw::Ref<RtfColor> colortable;
  fw::Ref<RtfFont> fonttable;
  fw::ProgressBar* progress = nullptr;

  // Groups nested deeper than this are passed over unread.
  static constexpr size_t kMaxDepth = 1000;
  // Longest chain of base styles followed.
  static constexpr size_t kMaxStyleChain = 100;

 protected:
  std::string encoding = "ansi";
  int32_t rtfversion = 0;
  RtfScanner* input = nullptr;
  int32_t defaultfontid = 0;
  RtfTarget* currenttarget = nullptr;

 private:
  // The state last handed to the target, to hand on only what changed.
  fw::Ref<RtfState> handed_;
  void Loop();
  void HandOff();
  // A destination's reader took its group's "}": its state goes too.
  void PopDestination();
  void OpenGroup();
  void CloseGroup();
  // Escaped bytes and bytes of 128 and above wait here, to be read
  // together in the state's encoding (so two-byte characters come out whole).
  void AddByte(int byte, bool escaped);
  void FlushBytes();
  void Emit(const std::string& text);
  void Unicode(int32_t value);
  void SkipFallback();
  const RtfStylesheet* FindStyle(int32_t id);

  // The \uc count of each open group, beside state.
  std::deque<int32_t> ucCount_;
  std::string pendingBytes_;
  bool pendingEscaped_ = false;
  bool needTrail_ = false;
  uint32_t pendingHigh_ = 0;  // a high surrogate waiting for its low half
  bool replaying_ = false;     // inside a style's replay
  std::unordered_map<int32_t, size_t> styleIndex_;
  size_t styleIndexed_ = 0;
};

#pragma once
// One style of an RTF document's style sheet: its number, base style, next
// style, name, and the control words of its definition, replayed in order
// when the text selects the style.
#include <cstdint>
#include <string>
#include <vector>

class RtfParser;
class RtfScanner;

class RtfStylesheet {
 public:
  RtfStylesheet();
  virtual ~RtfStylesheet() = default;

  // Reads one definition (its "{" already read) through its closing brace.
  virtual void Parse(RtfScanner& input);
  // Replays the recorded words through the reader's dispatch.
  virtual void Apply(RtfParser& parser) const;
  virtual void Version() const {}

  static constexpr int32_t kNoStyle = 222;

  int32_t sbasedon = kNoStyle;
  int32_t snext = -1;
  std::vector<std::string> commands;
  std::vector<int32_t> parameters;
  int32_t id = kNoStyle;
  std::string label;
};

#pragma once
// A target that writes down every call, with every field of every state, so
// two readings of one document can be compared call for call.
#include <cstdio>
#include <string>
#include <string_view>

#include "rtf/RtfParser.h"
#include "rtf/RtfState.h"
#include "rtf/RtfTarget.h"

class TranscriptTarget : public RtfTarget {
 public:
  void SetState(const fw::Ref<RtfState>& s) override {
    char line[512];
    std::snprintf(line, sizeof line, "S %d%d%d %s %.17g %d%d %06x %06x %.17g %d %d%d %d %d\n", s->bold, s->italic,
                  s->underline, s->font.c_str(), s->textsize, s->outline, s->shadow, s->foregroundcolor,
                  s->backgroundcolor, s->expanded, s->encoding, s->capitals, s->smallcapitals, s->alignment,
                  s->nativeencoding);
    calls += line;
  }
  void Write(std::string_view t) override {
    calls += "W ";
    calls += t;
    calls += '\n';
  }
  bool Preprocess() override {
    calls += "P\n";
    return true;
  }
  bool Postprocess() override {
    calls += "E\n";
    return true;
  }
  void Export(RtfTarget&) override {}
  std::string calls;
};

// The reader doing every word by itself and replaying every style's words:
// what the worked-out steps must come to.
class WordByWordParser : public RtfParser {
 public:
  WordByWordParser() { workedOutSteps = false; }
};

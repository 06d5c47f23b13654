#pragma once
// A reader's target that checks what the reader promises of every document,
// whatever its bytes: Preprocess first, Postprocess once and last, states
// that are there and sane, text that is whole UTF-8. Its first broken
// promise is kept in fault (empty while all are kept). The fuzzer and the
// replay of its finds both read through it.
#include <cmath>
#include <string>

#include "rtf/RtfState.h"
#include "rtf/RtfTarget.h"

class CheckedTarget : public RtfTarget {
 public:
  void SetState(const fw::Ref<RtfState>& s) override {
    Expect(begun_ && !ended_, "a state outside the parse");
    Expect(s != nullptr, "no state");
    if (s) Expect(std::isfinite(s->textsize) && s->textsize > 0 && std::isfinite(s->expanded), "a size out of range");
  }
  void Write(std::string_view t) override {
    Expect(begun_ && !ended_, "text outside the parse");
    Expect(WholeUtf8(t), "text that is not whole UTF-8");
    text += t;
  }
  bool Preprocess() override {
    Expect(!begun_, "a second Preprocess");
    begun_ = true;
    return true;
  }
  bool Postprocess() override {
    Expect(begun_ && !ended_, "Postprocess out of turn");
    ended_ = true;
    return true;
  }
  void Export(RtfTarget&) override {}
  // After the parse: Postprocess came.
  void Finish() { Expect(ended_, "no Postprocess"); }

  std::string fault;
  std::string text;

 private:
  bool begun_ = false;
  bool ended_ = false;
  void Expect(bool kept, const char* broken) {
    if (!kept && fault.empty()) fault = broken;
  }
  static bool WholeUtf8(std::string_view t) {
    for (size_t i = 0; i < t.size();) {
      const unsigned char b = static_cast<unsigned char>(t[i]);
      const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (n == 0 || i + n > t.size()) return false;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
      i += n;
    }
    return true;
  }
};

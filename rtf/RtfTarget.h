#pragma once
// What the RTF reader hands its result to: reading begins (Preprocess), the
// text to show (Write, UTF-8, in document order, all text of one state in as
// few pieces as can be), the state the text that follows is shown in, before
// that text whenever it differs from the last one handed (SetState, a copy the
// target may keep but leaves as it is: the reader hands it again once the
// target has let go of it), and reading has ended (Postprocess, also after an
// error).
#include <string_view>

#include "framework/core/Object.h"

class RtfState;

class RtfTarget {
 public:
  virtual ~RtfTarget() = default;
  virtual void SetState(const fw::Ref<RtfState>& state) = 0;
  virtual void Write(std::string_view text) = 0;
  // False makes the reader read nothing and call nothing more.
  virtual bool Preprocess() = 0;
  virtual bool Postprocess() = 0;
  // Hands what this target holds on to another target.
  virtual void Export(RtfTarget& target) = 0;
};

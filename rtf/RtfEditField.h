#pragma once
// The styled text field the RTF reader renders into. Text written between two
// states is kept in a buffer and inserted as one run, in the style of the
// state that was in force while it was written, when the next state arrives
// or reading ends. While a document is read the field sits just below its
// window's bottom edge, out of view.
#include <cstdint>
#include <string>

#include "framework/core/Object.h"
#include "framework/widgets/TextArea.h"
#include "rtf/RtfState.h"
#include "rtf/RtfTarget.h"

namespace fw {
class ProgressBar;
class Window;
}  // namespace fw

class RtfEditField : public fw::TextArea, public RtfTarget {
 public:
  RtfEditField(fw::Window& parent, int left, int top, int width, int height);

  void SetState(const fw::Ref<RtfState>& state) override;
  void Write(std::string_view text) override;
  void Version() const {}
  bool Preprocess() override;
  bool Postprocess() override;
  // Inserts the buffer at the insertion point and empties it.
  void WriteBuffer();
  // Replays the field's styled text into target, one character at a time.
  void Export(RtfTarget& target) override;
  // Whether the insertion style differs from state.
  bool StyleChanged(const RtfState& state) const;
  // A state that describes the insertion style.
  fw::Ref<RtfState> GetState() const;

  fw::Ref<RtfState> currentstate;
  std::string buffer;
  int32_t oldtop = 0;
  // Advanced by Export when set.
  fw::ProgressBar* progress = nullptr;
};

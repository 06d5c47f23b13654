#include "rtf/RtfEditField.h"

#include <cmath>

#include "framework/core/CaseBlind.h"
#include "framework/core/Thread.h"
#include "framework/widgets/ProgressBar.h"
#include "framework/widgets/Window.h"

namespace {

// The length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t SequenceLength(unsigned char b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace

RtfEditField::RtfEditField(fw::Window& parent, int left, int top, int width, int height)
    : fw::TextArea(parent, left, top, width, height) {}

bool RtfEditField::Preprocess() {
  oldtop = Top();
  SetTop(Parent().Height() + 1);
  SetText("");
  // The document is built apart from the view and shown once, at Postprocess.
  BeginInsertions();
  buffer.clear();
  currentstate = std::make_shared<RtfState>();
  return true;
}

void RtfEditField::Write(std::string_view text) { buffer += text; }

void RtfEditField::SetState(const fw::Ref<RtfState>& state) {
  WriteBuffer();
  if (!state) return;
  currentstate = state;
  SetSelTextFont(state->font);
  SetSelTextSize(static_cast<float>(state->textsize));
  SetSelTextColor(state->foregroundcolor);
  SetSelBold(state->bold);
  SetSelItalic(state->italic);
  SetSelUnderline(state->underline);
  // Only the sign of the spacing counts: the field has one step each way.
  SetSelExtend(state->expanded > 0);
  SetSelCondense(state->expanded < 0);
  SetSelOutline(state->outline);
  SetSelShadow(state->shadow);
  // Justified text has no place in the field: it shows left-aligned.
  SetSelAlignment(state->alignment < 4 ? state->alignment : 1);
}

void RtfEditField::WriteBuffer() {
  if (buffer.empty()) return;
  if (currentstate && currentstate->smallcapitals) {
    // Lower-case letters go in as capitals at four fifths of the size; the
    // exact size comes back after them, so half points survive. Neighbours of
    // the same kind go in together: the text shows the same.
    const double size = SelTextSize();
    const double small = std::ceil(size * 0.8);
    std::string pending;
    bool pendingSmall = false;
    auto flush = [&] {
      if (pending.empty()) return;
      SetSelTextSize(pendingSmall ? small : size);
      InsertText(pendingSmall ? fw::UpperCase(pending) : pending);
      pending.clear();
      fw::Thread::YieldPoint();
    };
    for (size_t i = 0; i < buffer.size();) {
      size_t n = SequenceLength(static_cast<unsigned char>(buffer[i]));
      if (i + n > buffer.size()) n = buffer.size() - i;
      const std::string ch = buffer.substr(i, n);
      const bool lower = fw::UpperCase(ch) != ch;
      if (lower != pendingSmall) flush();
      pendingSmall = lower;
      pending += ch;
      i += n;
    }
    flush();
    SetSelTextSize(size);
  } else if (currentstate && currentstate->capitals) {
    InsertText(fw::UpperCase(buffer));
  } else {
    InsertText(buffer);
  }
  buffer.clear();
}

bool RtfEditField::Postprocess() {
  WriteBuffer();
  EndInsertions();
  SetTop(oldtop);
  return true;
}

fw::Ref<RtfState> RtfEditField::GetState() const {
  auto s = std::make_shared<RtfState>();
  s->font = SelTextFont();
  s->textsize = SelTextSize();
  s->foregroundcolor = SelTextColor();
  s->bold = SelBold();
  s->italic = SelItalic();
  s->underline = SelUnderline();
  s->expanded = SelExtend() ? 3.0 : SelCondense() ? -3.0 : 0;
  s->outline = SelOutline();
  s->shadow = SelShadow();
  s->alignment = SelAlignment();
  return s;
}

bool RtfEditField::StyleChanged(const RtfState& state) const {
  if (!fw::SameCaseBlind(SelTextFont(), state.font)) return true;
  if (SelTextSize() != state.textsize) return true;
  if (SelTextColor() != state.foregroundcolor) return true;
  if (SelBold() != state.bold || SelItalic() != state.italic || SelUnderline() != state.underline) return true;
  if (SelOutline() != state.outline || SelShadow() != state.shadow) return true;
  const double expanded = std::trunc(state.expanded);
  if (expanded == 3 && !SelExtend()) return true;
  if (expanded == 0 && (SelExtend() || SelCondense())) return true;
  if (expanded == -3 && !SelCondense()) return true;
  if (state.alignment == 4) return SelAlignment() != 1;
  return state.alignment != SelAlignment();
}

void RtfEditField::Export(RtfTarget& target) {
  if (progress) progress->SetMaximum(100);
  if (!target.Preprocess()) return;
  // Paragraph ends go out as the reader writes them, carriage returns.
  const std::string text = Text();
  const int64_t length = TextLength();
  fw::Ref<RtfState> last;
  int position = 0;  // in the field's positions: a character beyond 16 bits takes two
  int64_t index = 0;
  for (size_t i = 0; i < text.size(); ++index) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    if (i + n > text.size()) n = text.size() - i;
    std::string ch = text.substr(i, n);
    if (ch == "\n") ch = "\r";
    i += n;
    position += n == 4 ? 2 : 1;
    if (progress && index > 0 && index % 100 == 0 && length > 0)
      progress->SetValue(static_cast<int>(index * 100 / length));
    SetSelStart(position);
    if (!last || StyleChanged(*last)) {
      last = GetState();
      target.SetState(last->Clone());
    }
    target.Write(ch);
    fw::Thread::YieldPoint();
  }
  target.Postprocess();
}

#include "rtf/RtfParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "framework/BinaryStream.h"
#include "framework/Date.h"
#include "framework/ProgressBar.h"
#include "framework/TextEncoding.h"
#include "framework/Thread.h"
#include "rtf/RtfScanner.h"
#include "rtf/RtfTarget.h"

namespace {

enum class Cmd {
  None,
  Rtf, Deff, Charset, Ansicp, Deflang,
  Fonttbl, Colortbl, Stylesheet, Info, Ignore,
  Plain, Bold, Italic, Underline, UnderlineOn, UnderlineOff, Outline, Shadow, Caps, SmallCaps,
  FontSize, Expand, Font, ForeColor, BackColor, Style,
  Pard, Left, Centre, Right, Justify,
  Par, Line, Tab, Cell, Row, Literal, Hex, Unicode, Uc, LongDate, ShortDate, ShortTime,
  Char,  // writes the code point of its entry
};

struct Entry {
  const char* word;  // lower case
  Cmd cmd;
  uint32_t codePoint = 0;
};

constexpr Entry kWords[] = {
    {"rtf", Cmd::Rtf}, {"deff", Cmd::Deff},
    {"ansi", Cmd::Charset}, {"mac", Cmd::Charset}, {"pc", Cmd::Charset}, {"pca", Cmd::Charset},
    {"ansicp", Cmd::Ansicp}, {"ansicpg", Cmd::Ansicp}, {"deflang", Cmd::Deflang},
    {"fonttbl", Cmd::Fonttbl}, {"colortbl", Cmd::Colortbl}, {"stylesheet", Cmd::Stylesheet}, {"info", Cmd::Info},
    // Groups whose content is not text: pictures, headers and footers,
    // index and contents entries, objects, a field's instruction.
    {"pict", Cmd::Ignore}, {"macpict", Cmd::Ignore}, {"pmmetafile", Cmd::Ignore}, {"wmetafile", Cmd::Ignore},
    {"dibitmap", Cmd::Ignore}, {"wbitmap", Cmd::Ignore}, {"header", Cmd::Ignore}, {"headerl", Cmd::Ignore},
    {"headerr", Cmd::Ignore}, {"headerf", Cmd::Ignore}, {"footer", Cmd::Ignore}, {"footerl", Cmd::Ignore},
    {"footerr", Cmd::Ignore}, {"footerf", Cmd::Ignore}, {"fldinst", Cmd::Ignore}, {"xe", Cmd::Ignore},
    {"tc", Cmd::Ignore}, {"object", Cmd::Ignore}, {"*", Cmd::Ignore},
    {"plain", Cmd::Plain}, {"b", Cmd::Bold}, {"i", Cmd::Italic}, {"ul", Cmd::Underline},
    {"uld", Cmd::UnderlineOn}, {"uldb", Cmd::UnderlineOn}, {"ulw", Cmd::UnderlineOn}, {"ulnone", Cmd::UnderlineOff},
    {"outl", Cmd::Outline}, {"shad", Cmd::Shadow}, {"caps", Cmd::Caps}, {"smcaps", Cmd::SmallCaps},
    {"fs", Cmd::FontSize}, {"expnd", Cmd::Expand}, {"f", Cmd::Font}, {"cf", Cmd::ForeColor},
    {"cb", Cmd::BackColor}, {"s", Cmd::Style},
    {"pard", Cmd::Pard}, {"ql", Cmd::Left}, {"qc", Cmd::Centre}, {"qr", Cmd::Right}, {"qj", Cmd::Justify},
    {"par", Cmd::Par}, {"\n", Cmd::Par}, {"\r", Cmd::Par}, {"\x03", Cmd::Par}, {"line", Cmd::Line},
    {"tab", Cmd::Tab}, {"cell", Cmd::Cell}, {"row", Cmd::Row},
    {"{", Cmd::Literal}, {"}", Cmd::Literal}, {"\\", Cmd::Literal},
    {"'", Cmd::Hex}, {"u", Cmd::Unicode}, {"uc", Cmd::Uc},
    {"chdate", Cmd::LongDate}, {"chdpl", Cmd::LongDate}, {"chdpa", Cmd::ShortDate}, {"chtime", Cmd::ShortTime},
    {"emdash", Cmd::Char, 0x2014}, {"endash", Cmd::Char, 0x2013}, {"bullet", Cmd::Char, 0x2022},
    {"lquote", Cmd::Char, 0x2018}, {"rquote", Cmd::Char, 0x2019}, {"ldblquote", Cmd::Char, 0x201C},
    {"rdblquote", Cmd::Char, 0x201D},
    {"~", Cmd::Char, 0x00A0},  // no-break space
    {"_", Cmd::Char, 0x2011},  // no-break hyphen
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The word table as an open-addressed hash, keyed without regard to letter
// case: a word is looked up where it stands, with no copy made.
class WordTable {
 public:
  WordTable() {
    for (const Entry& e : kWords) {
      const std::string_view w(e.word);
      const uint32_t h = Hash(w);
      size_t i = h & kMask;
      while (slots_[i].entry) i = (i + 1) & kMask;
      slots_[i] = {&e, h, static_cast<uint32_t>(w.size())};
    }
  }
  // The index in kWords of the keyword that word is, letter case aside; -1
  // when it is none.
  int Find(std::string_view word) const {
    const size_t n = word.size();
    if (n == 0 || n > kLongest) return -1;
    const uint32_t h = Hash(word);
    for (size_t i = h & kMask; slots_[i].entry; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.hash != h || s.length != n) continue;
      size_t k = 0;
      while (k < n && s.entry->word[k] == Lower(word[k])) ++k;
      if (k == n) return static_cast<int>(s.entry - kWords);
    }
    return -1;
  }

 private:
  static constexpr int kBits = 9;
  static constexpr size_t kSize = size_t{1} << kBits;  // well above the table's length
  static constexpr size_t kMask = kSize - 1;
  static constexpr size_t kLongest = 16;
  // The length and the first, second and last letters tell the words apart
  // well enough, and cost little.
  static uint32_t Hash(std::string_view w) {
    const uint32_t first = static_cast<unsigned char>(Lower(w[0]));
    const uint32_t second = w.size() > 1 ? static_cast<unsigned char>(Lower(w[1])) : 0;
    const uint32_t last = static_cast<unsigned char>(Lower(w.back()));
    const uint32_t key = static_cast<uint32_t>(w.size()) | first << 8 | second << 16 | last << 24;
    return (key * 0x9E3779B1u) >> (32 - kBits);  // the product's top bits are the well-mixed ones
  }
  struct Slot {
    const Entry* entry = nullptr;
    uint32_t hash = 0;
    uint32_t length = 0;
  };
  Slot slots_[kSize];
};

int FindWord(std::string_view word) {
  static const WordTable table;
  return table.Find(word);
}

bool IsBin(std::string_view word) {
  return word.size() == 3 && (word[0] | 0x20) == 'b' && (word[1] | 0x20) == 'i' && (word[2] | 0x20) == 'n';
}

}  // namespace

RtfParser::RtfParser() {
  encoding = "ansi";
  stylesheets.clear();
  state.push_back(std::make_shared<RtfState>());
  ucCount_.push_back(1);
}

void RtfParser::Parse(fw::BinaryStream& stream, RtfTarget& target) {
  currenttarget = &target;
  handedAny_ = false;
  dirty_ = true;
  opened_ = false;
  text_.clear();
  separators_.clear();
  trailing_ = 0;
  documentEncoding_ = state.front()->encoding;
  if (progress) progress->SetMaximum(100);
  if (!target.Preprocess()) return;
  RtfScanner scanner(stream);
  input = &scanner;
  try {
    Loop();
    FlushBytes();
    CommitSeparators();
    FlushText();
  } catch (...) {
    input = nullptr;
    pendingBytes_.clear();
    text_.clear();
    target.Postprocess();
    throw;
  }
  input = nullptr;
  target.Postprocess();
}

void RtfParser::Loop() {
  const int64_t step =
      std::min<int64_t>(std::numeric_limits<int32_t>::max(), static_cast<int64_t>(input->Length() / 100.0));
  int64_t lastStep = 0;
  int32_t parameter = 0;
  for (;;) {
    if (needTrail_) {
      // The second byte of a two-byte character may be written plainly.
      int c = input->PeekByte();
      if (c >= 0 && c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n') {
        input->ReadByte();
        AddByte(c);
        continue;
      }
    }
    std::string_view text = input->TakeText();
    if (!text.empty()) {
      FlushBytes();
      Emit(text);
    }
    int c = input->ReadByte();
    if (c < 0) break;
    if (progress && step >= 1) {
      int64_t s = input->Position() / step;
      if (s != lastStep) {
        lastStep = s;
        progress->SetValue(static_cast<int>(std::min<int64_t>(s, std::numeric_limits<int>::max())));
      }
    }
    switch (c) {
      case '{':
        FlushBytes();
        OpenGroup();
        break;
      case '}':
        FlushBytes();
        CloseGroup();
        // The document's own closing brace, or one more than it opened, ends
        // the reading: whatever a writer put after it is no text.
        if (state.size() <= 1) return;
        break;
      case '\\': {
        const std::string_view command = input->ScanCommand(parameter);
        if (command.size() == 1 && command[0] == '\'') {
          AddByte(parameter);
        } else if (needTrail_ && command.size() == 1 &&
                   (command[0] == '\\' || command[0] == '{' || command[0] == '}')) {
          AddByte(static_cast<unsigned char>(command[0]));
        } else if (IsBin(command)) {
          FlushBytes();
          input->Skip(parameter);
        } else {
          FlushBytes();
          Dispatch(FindWord(command), command, parameter);
          // A destination took the document's own closing brace.
          if (opened_ && state.size() <= 1) return;
        }
        break;
      }
      case '\r':
      case '\n':
      case 3:
        break;
      default:
        AddByte(c);
        break;
    }
    fw::Thread::YieldPoint();
  }
}

void RtfParser::OpenGroup() {
  if (state.size() >= kMaxDepth) {
    input->RtfIgnoreGroup();
    return;
  }
  // The group shares the state it starts with until a word changes it.
  state.push_front(state.front());
  ucCount_.push_front(ucCount_.front());
  opened_ = true;
}

void RtfParser::CloseGroup() {
  if (state.size() <= 1) return;
  const bool changed = state[0] != state[1];
  state.pop_front();
  ucCount_.pop_front();
  if (changed) dirty_ = true;
}

void RtfParser::PopDestination() { CloseGroup(); }

RtfState& RtfParser::Current() {
  fw::Ref<RtfState>& top = state.front();
  if (top.use_count() > 1) top = top->Clone();
  dirty_ = true;
  return *top;
}

template <typename T>
void RtfParser::Set(T RtfState::*field, const T& value) {
  if (state.front().get()->*field != value) Current().*field = value;
}

void RtfParser::AddByte(int byte) {
  pendingBytes_.push_back(static_cast<char>(byte & 0xFF));
  int32_t enc = state.front()->encoding;
  if (needTrail_)
    needTrail_ = false;
  else if (enc > 0 && fw::TextEncodingIsLeadByte(enc, static_cast<uint8_t>(byte)))
    needTrail_ = true;
}

void RtfParser::FlushBytes() {
  if (pendingBytes_.empty()) return;
  decoded_.clear();
  fw::AppendTextAsUTF8(decoded_, pendingBytes_, state.front()->encoding);
  pendingBytes_.clear();
  needTrail_ = false;
  Emit(decoded_);
}

void RtfParser::Emit(std::string_view text) {
  if (text.empty()) return;
  pendingHigh_ = 0;
  CommitSeparators();
  if (dirty_) HandOff();
  text_.append(text);
}

void RtfParser::CommitSeparators() {
  if (trailing_) {
    separators_.push_back(trailing_);
    trailing_ = 0;
  }
  if (!separators_.empty()) {
    text_ += separators_;
    separators_.clear();
  }
}

void RtfParser::FlushText() {
  if (text_.empty()) return;
  if (currenttarget) currenttarget->Write(text_);
  text_.clear();
}

void RtfParser::HandOff() {
  dirty_ = false;
  // Most control words change nothing the target shows; a state that equals
  // the last one handed would only split its run.
  const RtfState& now = *state.front();
  if (handedAny_ && handed_ == now) return;
  FlushText();
  handed_ = now;
  handedAny_ = true;
  if (currenttarget) currenttarget->SetState(CopyOf(now));
}

fw::Ref<RtfState> RtfParser::CopyOf(const RtfState& now) {
  // A copy the target has let go of (only this list still holds it) is
  // filled again: handing states on then costs no allocation.
  for (fw::Ref<RtfState>& spare : spares_)
    if (spare.use_count() == 1) {
      *spare = now;
      return spare;
    }
  fw::Ref<RtfState> copy = now.Clone();
  if (spares_.size() < kSpares) spares_.push_back(copy);
  return copy;
}

void RtfParser::DoCommand(const std::string& word, int32_t value) { Dispatch(FindWord(word), word, value); }

void RtfParser::Dispatch(int index, std::string_view word, int32_t value) {
  if (index < 0) return;
  const Entry* entry = &kWords[index];
  // Destinations read the document on; not from inside a style's replay.
  const bool canRead = input != nullptr && !replaying_;
  const RtfState& now = *state.front();
  switch (entry->cmd) {
    case Cmd::None: break;
    case Cmd::Rtf: rtfversion = value; break;
    case Cmd::Deff: defaultfontid = value; break;
    case Cmd::Charset:
    case Cmd::Ansicp: {
      RtfState probe;
      probe.encoding = now.encoding;
      probe.SetEncoding(entry->cmd == Cmd::Charset ? std::string(word) : std::string("ansicp"), value);
      Set(&RtfState::encoding, probe.encoding);
      // What a font that names no character set of its own is read in.
      documentEncoding_ = probe.encoding;
      break;
    }
    case Cmd::Deflang: break;
    case Cmd::Fonttbl:
      if (canRead) {
        fonts_.clear();
        fonttable = std::make_shared<RtfFont>();
        bool ok = fonttable->parse(*input);
        PopDestination();
        if (!ok) {
          fonttable.reset();
        } else {
          std::string name = fonttable->getfont(defaultfontid);
          if (!name.empty()) {
            Set(&RtfState::font, name);
            Set(&RtfState::encoding, RtfState::CharsetEncoding(fonttable->getcharset(defaultfontid),
                                                               documentEncoding_));
          }
        }
      }
      break;
    case Cmd::Colortbl:
      if (canRead) {
        colortable = std::make_shared<RtfColor>();
        if (!colortable->parse(*input)) colortable.reset();
        PopDestination();
      }
      break;
    case Cmd::Stylesheet:
      if (canRead) {
        ParseStylesheet();
        PopDestination();
      }
      break;
    case Cmd::Info:
      if (canRead) {
        ParseInfo();
        PopDestination();
      }
      break;
    case Cmd::Ignore:
      if (canRead) {
        input->RtfIgnoreGroup();
        PopDestination();
      }
      break;
    case Cmd::Plain:
      if (now.bold || now.italic || now.underline || now.outline || now.shadow || now.capitals ||
          now.smallcapitals || now.expanded != 0)
        Current().SetPlain();
      break;
    case Cmd::Bold: Set(&RtfState::bold, value == 1); break;
    case Cmd::Italic: Set(&RtfState::italic, value == 1); break;
    case Cmd::Underline: Set(&RtfState::underline, value == 1); break;
    case Cmd::UnderlineOn: Set(&RtfState::underline, true); break;
    case Cmd::UnderlineOff: Set(&RtfState::underline, false); break;
    case Cmd::Outline: Set(&RtfState::outline, value == 1); break;
    case Cmd::Shadow: Set(&RtfState::shadow, value == 1); break;
    case Cmd::Caps: Set(&RtfState::capitals, value == 1); break;
    case Cmd::SmallCaps: Set(&RtfState::smallcapitals, value == 1); break;
    case Cmd::FontSize:
      if (value > 0) Set(&RtfState::textsize, value / 2.0);
      break;
    case Cmd::Expand: Set(&RtfState::expanded, value / 4.0); break;
    case Cmd::Font:
      if (fonttable) {
        const FontChoice& f = ChooseFont(value);
        Set(&RtfState::font, f.name);
        // A font that names no character set we know is read in the document's.
        Set(&RtfState::encoding, RtfState::CharsetEncoding(f.charset, documentEncoding_));
      }
      break;
    case Cmd::ForeColor:
      if (colortable) Set(&RtfState::foregroundcolor, colortable->getcolor(value));
      break;
    case Cmd::BackColor:
      if (colortable) Set(&RtfState::backgroundcolor, colortable->getcolor(value));
      break;
    case Cmd::Style: ApplyStyle(value); break;
    case Cmd::Pard:
    case Cmd::Left: Set(&RtfState::alignment, 1); break;
    case Cmd::Centre: Set(&RtfState::alignment, 2); break;
    case Cmd::Right: Set(&RtfState::alignment, 3); break;
    case Cmd::Justify: Set(&RtfState::alignment, 4); break;
    case Cmd::Par:
      if (trailing_) separators_.push_back(trailing_);
      trailing_ = '\r';
      break;
    case Cmd::Line: Emit("\r"); break;
    case Cmd::Tab: Emit(" "); break;
    case Cmd::Cell:
      // A cell's text is parted from the next cell's by a tab; the end of its
      // last paragraph is the cell's end.
      if (trailing_ == '\t') separators_.push_back('\t');
      trailing_ = '\t';
      break;
    case Cmd::Row:
      // The row ends the line; its last cell has no cell after it.
      trailing_ = 0;
      separators_.push_back('\r');
      break;
    case Cmd::Literal: Emit(word); break;
    case Cmd::Hex: Emit(now.Decode(value)); break;
    case Cmd::Unicode: Unicode(value); break;
    case Cmd::Uc: ucCount_.front() = std::clamp(value, 0, 16); break;
    case Cmd::LongDate: Emit(fw::Date().LongDate()); break;
    case Cmd::ShortDate: Emit(fw::Date().ShortDate()); break;
    case Cmd::ShortTime: Emit(fw::Date().ShortTime()); break;
    case Cmd::Char: {
      char buf[4];
      size_t n = 0;
      for (char ch : fw::CodePointToUTF8(entry->codePoint)) buf[n++] = ch;
      Emit(std::string_view(buf, n));
      break;
    }
  }
}

const RtfParser::FontChoice& RtfParser::ChooseFont(int32_t number) {
  // Text names its fonts again and again; the table does not change once read.
  if (fonts_.size() > 4096) fonts_.clear();
  auto [it, fresh] = fonts_.try_emplace(number);
  if (fresh) it->second = {fonttable->getfont(number), fonttable->getcharset(number)};
  return it->second;
}

void RtfParser::Unicode(int32_t value) {
  uint32_t code = static_cast<uint32_t>(value < 0 ? static_cast<int64_t>(value) + 65536 : value);
  if (code >= 0xD800 && code <= 0xDBFF) {
    pendingHigh_ = code;  // written with its low half
  } else if (code >= 0xDC00 && code <= 0xDFFF) {
    if (pendingHigh_ != 0) {
      uint32_t joined = 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (code - 0xDC00);
      Emit(fw::CodePointToUTF8(joined));
    }
    pendingHigh_ = 0;
  } else {
    Emit(state.front()->DecodeUnicode(value));
  }
  if (input && !replaying_) SkipFallback();
}

void RtfParser::SkipFallback() {
  // The characters written for readers without Unicode: a hex escape or a
  // control word counts as one; a brace ends the skip.
  int32_t n = ucCount_.front();
  std::string command;
  int32_t parameter = 0;
  while (n > 0) {
    int c = input->PeekByte();
    if (c < 0 || c == '{' || c == '}') return;
    input->ReadByte();
    if (c == '\r' || c == '\n') continue;
    if (c == '\\') {
      input->RtfParseCommand(command, parameter);
      if (IsBin(command)) input->Skip(parameter);
    }
    --n;
  }
}

const RtfStylesheet* RtfParser::FindStyle(int32_t id) {
  if (styleIndexed_ != stylesheets.size()) {
    styleIndex_.clear();
    for (size_t i = 0; i < stylesheets.size(); ++i)
      if (stylesheets[i]) styleIndex_.emplace(stylesheets[i]->id, i);  // the first of a number counts
    styleIndexed_ = stylesheets.size();
  }
  auto it = styleIndex_.find(id);
  return it == styleIndex_.end() ? nullptr : stylesheets[it->second].get();
}

void RtfParser::ApplyStyle(int32_t id) {
  // The chain of bases, followed while it meets styles not yet on it; every
  // paragraph names its style, so the chain is kept off the heap.
  std::array<const RtfStylesheet*, kMaxStyleChain> chain;
  size_t length = 0;
  const RtfStylesheet* style = FindStyle(id);
  while (style && length < kMaxStyleChain) {
    chain[length++] = style;
    int32_t base = style->sbasedon;
    if (base == RtfStylesheet::kNoStyle || base == style->id) break;
    bool onChain = false;
    for (size_t k = 0; k < length; ++k)
      if (chain[k]->id == base) onChain = true;
    if (onChain) break;
    style = FindStyle(base);
  }
  const bool wasReplaying = replaying_;
  replaying_ = true;
  while (length > 0) chain[--length]->Apply(*this);
  replaying_ = wasReplaying;
}

void RtfParser::Write(const std::string& text) {
  // During a parse the text joins what waits for the target, in order.
  if (input) Emit(text);
  else if (currenttarget && !text.empty()) currenttarget->Write(text);
}

void RtfParser::ParseStylesheet() {
  if (!input) return;
  int64_t depth = 1;
  while (depth > 0) {
    int c = input->ReadByte();
    if (c < 0) return;
    if (c == '{') {
      auto entry = std::make_shared<RtfStylesheet>();
      entry->Parse(*input);
      stylesheets.push_back(entry);
    } else if (c == '}') {
      --depth;
    }
    fw::Thread::YieldPoint();
  }
}

void RtfParser::ParseInfo() {
  if (input) input->RtfIgnoreGroup();
}

void RtfParser::Test() {
  const std::string cr = "\r";
  if (fonttable) {
    Write(cr + cr + "Fonttable" + cr);
    for (int32_t i = 1; i <= fonttable->count(); ++i) {
      size_t k = static_cast<size_t>(i);
      Write(std::to_string(fonttable->id[k]) + " " + fonttable->family[k] + " " + fonttable->name[k] + cr);
    }
  }
  if (colortable) {
    Write(cr + cr + "Colortable" + cr);
    for (int32_t i = 1; i <= colortable->count(); ++i) {
      fw::Color c = colortable->c[static_cast<size_t>(i)];
      Write(RtfScanner::Hex2(fw::Red(c)) + RtfScanner::Hex2(fw::Green(c)) + RtfScanner::Hex2(fw::Blue(c)) + cr);
    }
  }
  Write(cr + cr + "Stylesheets" + cr);
  for (const auto& st : stylesheets) {
    if (!st) continue;
    Write(std::to_string(st->id) + " " + st->label + std::to_string(static_cast<int64_t>(st->commands.size()) - 1) +
          cr);
    for (const std::string& c : st->commands) Write(c + cr);
  }
  Write(cr + cr + "Encoding " + encoding);
}

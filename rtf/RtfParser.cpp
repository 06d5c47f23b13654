#include "rtf/RtfParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Date.h"
#include "framework/core/TextEncoding.h"
#include "framework/core/Thread.h"
#include "framework/widgets/ProgressBar.h"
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
  Char,  // writes the text of its entry
  Bin,   // raw data the loop passes over
};

struct Entry {
  const char* word;  // lower case
  Cmd cmd;
  const char* text = nullptr;  // for Char: its character in UTF-8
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
    {"emdash", Cmd::Char, "\xE2\x80\x94"}, {"endash", Cmd::Char, "\xE2\x80\x93"}, {"bullet", Cmd::Char, "\xE2\x80\xA2"},
    {"lquote", Cmd::Char, "\xE2\x80\x98"}, {"rquote", Cmd::Char, "\xE2\x80\x99"}, {"ldblquote", Cmd::Char, "\xE2\x80\x9C"},
    {"rdblquote", Cmd::Char, "\xE2\x80\x9D"},
    {"~", Cmd::Char, "\xC2\xA0"},  // no-break space
    {"_", Cmd::Char, "\xE2\x80\x91"},  // no-break hyphen
    {"bin", Cmd::Bin},
};

// Whether a word does nothing but set fields of the state, or nothing at
// all, when a style replays it (destinations read nothing there).
bool SetsFieldsOnly(Cmd cmd) {
  switch (cmd) {
    case Cmd::None: case Cmd::Deflang:
    case Cmd::Fonttbl: case Cmd::Colortbl: case Cmd::Stylesheet: case Cmd::Info: case Cmd::Ignore:
    case Cmd::Plain: case Cmd::Bold: case Cmd::Italic: case Cmd::Underline: case Cmd::UnderlineOn:
    case Cmd::UnderlineOff: case Cmd::Outline: case Cmd::Shadow: case Cmd::Caps: case Cmd::SmallCaps:
    case Cmd::FontSize: case Cmd::Expand: case Cmd::Font: case Cmd::ForeColor: case Cmd::BackColor:
    case Cmd::Pard: case Cmd::Left: case Cmd::Centre: case Cmd::Right: case Cmd::Justify:
      return true;
    default:
      return false;
  }
}

// The word table, open-addressed on the words' keys (their letters folded
// to lower case, sixteen bytes); the symbols by their byte.
class WordTable {
 public:
  WordTable() {
    symbols_.fill(-1);
    for (const Entry& e : kWords) {
      const std::string_view w(e.word);
      const int index = static_cast<int>(&e - kWords);
      if (w.size() == 1 && !RtfScanner::RtfIsAlpha(static_cast<unsigned char>(w[0]))) {
        symbols_[static_cast<unsigned char>(w[0])] = index;
        continue;
      }
      const RtfScanner::WordKey key = RtfScanner::KeyOf(w);
      size_t i = Hash(key);
      while (slots_[i].index >= 0) i = (i + 1) & kMask;
      slots_[i] = {key, index};
    }
  }
  // The index in kWords of the keyword whose key this is; -1 when none.
  int Find(const RtfScanner::WordKey& key) const {
    for (size_t i = Hash(key);; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.index < 0 || s.key == key) return s.index;
    }
  }
  // The index in kWords of a control symbol; -1 when none.
  int Symbol(unsigned char c) const { return symbols_[c]; }
  int Find(std::string_view word) const {
    if (word.size() == 1 && !RtfScanner::RtfIsAlpha(static_cast<unsigned char>(word[0])))
      return Symbol(static_cast<unsigned char>(word[0]));
    const RtfScanner::WordKey key = RtfScanner::KeyOf(word);
    return key == RtfScanner::WordKey{} ? -1 : Find(key);
  }

 private:
  static constexpr int kBits = 8;
  static constexpr size_t kSize = size_t{1} << kBits;  // well above the table's length
  static constexpr size_t kMask = kSize - 1;
  static size_t Hash(const RtfScanner::WordKey& k) {
    // The product's top bits are the well-mixed ones.
    return static_cast<size_t>((k.low * 0x9E3779B97F4A7C15ull ^ k.high * 0xC2B2AE3D27D4EB4Full) >> (64 - kBits));
  }
  struct Slot {
    RtfScanner::WordKey key;
    int index = -1;
  };
  std::array<Slot, kSize> slots_{};
  std::array<int, 256> symbols_{};
};

const WordTable& Words() {
  static const WordTable table;
  return table;
}

// What a word can be in a run of words done as steps.
enum class RunRole { Nothing, SetsFields, Done, ByWords };
RunRole RoleInRun(Cmd cmd) {
  switch (cmd) {
    case Cmd::None: case Cmd::Deflang:
      return RunRole::Nothing;
    case Cmd::Plain: case Cmd::Bold: case Cmd::Italic: case Cmd::Underline: case Cmd::UnderlineOn:
    case Cmd::UnderlineOff: case Cmd::Outline: case Cmd::Shadow: case Cmd::Caps: case Cmd::SmallCaps:
    case Cmd::FontSize: case Cmd::Expand: case Cmd::Font: case Cmd::ForeColor: case Cmd::BackColor:
    case Cmd::Pard: case Cmd::Left: case Cmd::Centre: case Cmd::Right: case Cmd::Justify:
      return RunRole::SetsFields;
    // Words that write, or count the fallback of a Unicode escape (which
    // ends a run).
    case Cmd::Par: case Cmd::Line: case Cmd::Tab: case Cmd::Cell: case Cmd::Row: case Cmd::Char:
    case Cmd::Uc: case Cmd::Unicode: case Cmd::LongDate: case Cmd::ShortDate: case Cmd::ShortTime:
      return RunRole::Done;
    // A style joins the words that set fields when it only sets fields too;
    // replayed, its words may change the tables the runs were worked out with.
    case Cmd::Style:
      return RunRole::SetsFields;
    default:
      // Destinations read the document on; character-set and document words
      // change what the runs were worked out with.
      return RunRole::ByWords;
  }
}

uint64_t HashOfRun(std::string_view b) {
  // Eight bytes at a time; the last eight (or four) overlap what came before.
  constexpr uint64_t kMul = 0xC2B2AE3D27D4EB4Full;
  uint64_t h = b.size() * 0x9E3779B97F4A7C15ull;
  auto mix = [&](uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  };
  const char* p = b.data();
  const size_t n = b.size();
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    std::memcpy(&w, p + n - 8, 8);
    mix(w);
  } else if (n >= 4) {
    uint32_t a, z;
    std::memcpy(&a, p, 4);
    std::memcpy(&z, p + n - 4, 4);
    mix(uint64_t{a} << 32 | z);
  } else {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w = w << 8 | static_cast<unsigned char>(p[i]);
    mix(w);
  }
  return h;
}

template <typename Run>
bool SameBytes(const Run& run, std::string_view b) {
  // Eight bytes at a time, the last eight overlapping; the run's bytes past
  // its length are zero.
  const size_t n = b.size();
  if (run.length != n) return false;
  const char* p = b.data();
  const char* q = run.bytes.data();
  uint64_t x, y;
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, p + n - 8, 8);
  std::memcpy(&y, q + n - 8, 8);
  return x == y;
}

// A state unlike base in every field.
RtfState UnlikeEveryField(const RtfState& base) {
  RtfState s = base;
  s.bold = !base.bold;
  s.italic = !base.italic;
  s.underline = !base.underline;
  s.font = base.font + "\x01";
  s.textsize = base.textsize + 1;
  s.outline = !base.outline;
  s.shadow = !base.shadow;
  s.foregroundcolor = ~base.foregroundcolor;
  s.backgroundcolor = ~base.backgroundcolor;
  s.expanded = base.expanded + 1;
  s.encoding = ~base.encoding;
  s.capitals = !base.capitals;
  s.smallcapitals = !base.smallcapitals;
  s.alignment = ~base.alignment;
  s.nativeencoding = ~base.nativeencoding;
  return s;
}

}  // namespace

RtfParser::RtfParser() {
  encoding = "ansi";
  stylesheets.clear();
  state.push_back(Keep(RtfState()));
  ucCount_.push_back(1);
}

void RtfParser::Parse(fw::BinaryStream& stream, RtfTarget& target) {
  currenttarget = &target;
  handed_ = nullptr;
  dirty_ = true;
  opened_ = false;
  textSize_ = 0;
  separators_.clear();
  trailing_ = 0;
  documentEncoding_ = state.front()->encoding;
  TablesChanged();
  wordsUntil_ = -1;
  runMisses_ = runHits_ = 0;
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
    textSize_ = 0;
    target.Postprocess();
    throw;
  }
  input = nullptr;
  target.Postprocess();
}

[[gnu::always_inline]] inline void RtfParser::Emit(std::string_view text) {
  if (text.empty()) return;
  pendingHigh_ = 0;
  if (trailing_ || !separators_.empty()) CommitSeparators();
  if (dirty_) HandOff();
  AddText(text);
}

[[gnu::always_inline]] inline void RtfParser::AddText(std::string_view piece) {
  const size_t n = piece.size();
  if (textRoom_ - textSize_ < n + 32) MakeRoomForText(textSize_ + n + 32);
  char* to = text_.get() + textSize_;
  const char* from = piece.data();
  // Two copies that may overlap cover any length up to twice theirs.
  if (n <= 16) {
    if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  } else if (n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else {
    std::memcpy(to, from, n);
  }
  textSize_ += n;
}

void RtfParser::MakeRoomForText(size_t size) {
  const size_t room = std::max<size_t>({size, 2 * textRoom_, 4096});
  std::unique_ptr<char[]> bigger(new char[room]);
  if (textSize_ > 0) std::memcpy(bigger.get(), text_.get(), textSize_);
  text_ = std::move(bigger);
  textRoom_ = room;
}

void RtfParser::Loop() {
  const int64_t step =
      std::min<int64_t>(std::numeric_limits<int32_t>::max(), static_cast<int64_t>(input->Length() / 100.0));
  int64_t lastStep = 0;
  int32_t parameter = 0;
  const WordTable& words = Words();
  for (;;) {
    if (tooManyKept_) LetGoOfStates();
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
        if (DoWordRun()) break;
        RtfScanner::WordKey key;
        const std::string_view command = input->ScanCommand(parameter, key);
        int index;
        if (command.size() == 1 && !RtfScanner::RtfIsAlpha(static_cast<unsigned char>(command[0]))) {
          const char symbol = command[0];
          if (symbol == '\'') {
            AddByte(parameter);
            break;
          }
          if (needTrail_ && (symbol == '\\' || symbol == '{' || symbol == '}')) {
            AddByte(static_cast<unsigned char>(symbol));
            break;
          }
          index = words.Symbol(static_cast<unsigned char>(symbol));
        } else {
          index = words.Find(key);
        }
        FlushBytes();
        if (index >= 0 && kWords[index].cmd == Cmd::Bin) {
          input->Skip(parameter);
          break;
        }
        Dispatch(index, command, parameter);
        // A destination took the document's own closing brace.
        if (opened_ && state.size() <= 1) return;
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
  state.push_front(state.front());
  ucCount_.push_front(ucCount_.front());
  opened_ = true;
}

void RtfParser::CloseGroup() {
  if (state.size() <= 1) return;
  const RtfState* closed = state.front();
  state.pop_front();
  ucCount_.pop_front();
  if (state.front() != closed) dirty_ = true;
}

void RtfParser::PopDestination() { CloseGroup(); }

namespace {

uint64_t HashOfState(const RtfState& s) {
  auto mix = [](uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
  };
  uint64_t flags = uint64_t{s.bold} | uint64_t{s.italic} << 1 | uint64_t{s.underline} << 2 |
                   uint64_t{s.outline} << 3 | uint64_t{s.shadow} << 4 | uint64_t{s.capitals} << 5 |
                   uint64_t{s.smallcapitals} << 6;
  uint64_t size, expanded;
  std::memcpy(&size, &s.textsize, 8);
  std::memcpy(&expanded, &s.expanded, 8);
  uint64_t h = mix(flags, std::hash<std::string_view>()(s.font));
  h = mix(h, size);
  h = mix(h, expanded);
  h = mix(h, uint64_t{s.foregroundcolor} << 32 | s.backgroundcolor);
  h = mix(h, uint64_t{static_cast<uint32_t>(s.encoding)} << 32 | static_cast<uint32_t>(s.alignment));
  return mix(h, static_cast<uint32_t>(s.nativeencoding));
}

}  // namespace

const RtfState* RtfParser::Keep(const RtfState& s) {
  if (keptSlots_.empty()) keptSlots_.assign(1024, -1);
  const uint64_t h = HashOfState(s);
  size_t mask = keptSlots_.size() - 1;
  size_t i = h & mask;
  for (; keptSlots_[i] >= 0; i = (i + 1) & mask) {
    const size_t k = static_cast<size_t>(keptSlots_[i]);
    if (keptHashes_[k] == h && *kept_[k] == s) return kept_[k].get();
  }
  kept_.push_back(std::make_unique<RtfState>(s));
  keptHashes_.push_back(h);
  keptSlots_[i] = static_cast<int32_t>(kept_.size() - 1);
  if (kept_.size() * 2 > keptSlots_.size()) {
    // Half full: twice the slots.
    keptSlots_.assign(keptSlots_.size() * 2, -1);
    mask = keptSlots_.size() - 1;
    for (size_t k = 0; k < kept_.size(); ++k) {
      size_t j = keptHashes_[k] & mask;
      while (keptSlots_[j] >= 0) j = (j + 1) & mask;
      keptSlots_[j] = static_cast<int32_t>(k);
    }
  }
  if (kept_.size() > kMostKept) tooManyKept_ = true;
  return kept_.back().get();
}

void RtfParser::LetGoOfStates() {
  // A document of ever new states: the ones on the stack and the one last
  // handed stay, the runs' steps are worked out again.
  tooManyKept_ = false;
  runs_.clear();
  for (Spare& spare : spares_) spare.of = nullptr;  // their states may go
  std::vector<const RtfState*> live(state.begin(), state.end());
  if (handed_) live.push_back(handed_);
  std::sort(live.begin(), live.end());
  std::vector<std::unique_ptr<RtfState>> kept;
  std::vector<uint64_t> hashes;
  for (size_t k = 0; k < kept_.size(); ++k)
    if (std::binary_search(live.begin(), live.end(), kept_[k].get())) {
      kept.push_back(std::move(kept_[k]));
      hashes.push_back(keptHashes_[k]);
    }
  kept_ = std::move(kept);
  keptHashes_ = std::move(hashes);
  keptSlots_.assign(1024, -1);
  const size_t mask = keptSlots_.size() - 1;
  for (size_t k = 0; k < kept_.size(); ++k) {
    size_t j = keptHashes_[k] & mask;
    while (keptSlots_[j] >= 0) j = (j + 1) & mask;
    keptSlots_[j] = static_cast<int32_t>(k);
  }
}

void RtfParser::Replace(const RtfState& s) {
  if (probe_) {
    *probe_ = s;
    return;
  }
  const RtfState* next = Keep(s);
  if (next != state.front()) {
    state.front() = next;
    dirty_ = true;
  }
}

template <typename T>
void RtfParser::Set(T RtfState::*field, const T& value) {
  if (probe_) {
    probe_->*field = value;
    return;
  }
  if (state.front()->*field == value) return;
  scratch_ = *state.front();
  scratch_.*field = value;
  state.front() = Keep(scratch_);
  dirty_ = true;
}

RtfParser::Decoder& RtfParser::DecoderFor(int32_t encoding) {
  if (decoder_ && decoder_->encoding == encoding) return *decoder_;
  for (const auto& d : decoders_)
    if (d->encoding == encoding) return *(decoder_ = d.get());
  auto d = std::make_unique<Decoder>();
  d->encoding = encoding;
  d->multiByte = encoding > 0 && fw::TextEncodingIsMultiByte(encoding);
  decoders_.push_back(std::move(d));
  return *(decoder_ = decoders_.back().get());
}

void RtfParser::Learn(Decoder& d, uint8_t byte) {
  d.known[byte] = true;
  d.lead[byte] = d.encoding > 0 && fw::TextEncodingIsLeadByte(d.encoding, byte);
  if (d.multiByte) return;
  const std::string text = fw::TextToUTF8(std::string_view(reinterpret_cast<const char*>(&byte), 1), d.encoding);
  // One byte reads as one character, of four bytes at most.
  d.text[byte].size = static_cast<uint8_t>(std::min(text.size(), sizeof d.text[byte].bytes));
  std::memcpy(d.text[byte].bytes, text.data(), d.text[byte].size);
}

void RtfParser::AddByte(int byte) {
  Decoder& d = DecoderFor(state.front()->encoding);
  const uint8_t b = static_cast<uint8_t>(byte);
  if (!d.known[b]) Learn(d, b);
  if (!d.multiByte) {
    // A byte of an encoding of one byte a character reads by itself.
    Emit(std::string_view(d.text[b].bytes, d.text[b].size));
    return;
  }
  pendingBytes_.push_back(static_cast<char>(b));
  if (needTrail_)
    needTrail_ = false;
  else if (d.lead[b])
    needTrail_ = true;
}

void RtfParser::DecodeBytes() {
  // Only the bytes of encodings of two-byte characters wait, to be read
  // together.
  decoded_.clear();
  fw::AppendTextAsUTF8(decoded_, pendingBytes_, state.front()->encoding);
  pendingBytes_.clear();
  needTrail_ = false;
  Emit(decoded_);
}

void RtfParser::CommitSeparators() {
  if (trailing_) {
    separators_.push_back(trailing_);
    trailing_ = 0;
  }
  if (!separators_.empty()) {
    AddText(separators_);
    separators_.clear();
  }
}

void RtfParser::FlushText() {
  if (textSize_ == 0) return;
  if (currenttarget) currenttarget->Write(std::string_view(text_.get(), textSize_));
  textSize_ = 0;
}

void RtfParser::HandOff() {
  dirty_ = false;
  // Most control words change nothing the target shows; a state that equals
  // the last one handed would only split its run.
  const RtfState* now = state.front();
  if (now == handed_) return;
  FlushText();
  handed_ = now;
  if (currenttarget) currenttarget->SetState(CopyOf(*now));
}

const fw::Ref<RtfState>& RtfParser::CopyOf(const RtfState& now) {
  // Only this list still holding a copy means the target has let go of it.
  Spare& spare = spares_[(reinterpret_cast<uintptr_t>(&now) >> 4) % kSpares];
  if (spare.copy.use_count() == 1) {
    if (spare.of != &now) {
      *spare.copy = now;
      spare.of = &now;
    }
  } else {
    spare.copy = now.Clone();
    spare.of = &now;
  }
  return spare.copy;
}

void RtfParser::DoCommand(const std::string& word, int32_t value) { Dispatch(Words().Find(word), word, value); }

void RtfParser::Dispatch(int index, std::string_view word, int32_t value) {
  if (index < 0) return;
  const Entry* entry = &kWords[index];
  // Destinations read the document on; not from inside a style's replay.
  const bool canRead = input != nullptr && !replaying_;
  const RtfState& now = Now();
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
      if (documentEncoding_ != probe.encoding) {
        documentEncoding_ = probe.encoding;
        TablesChanged();
      }
      break;
    }
    case Cmd::Deflang: break;
    case Cmd::Fonttbl:
      if (canRead) {
        fonttable = std::make_shared<RtfFont>();
        bool ok = fonttable->parse(*input);
        TablesChanged();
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
        TablesChanged(false);
        PopDestination();
      }
      break;
    case Cmd::Stylesheet:
      if (canRead) {
        ParseStylesheet();
        TablesChanged(false);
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
          now.smallcapitals || now.expanded != 0) {
        scratch_ = now;
        scratch_.SetPlain();
        Replace(scratch_);
      }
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
        // A font that names no character set we know is read in the document's.
        const FontChoice& f = ChooseFont(value);
        Set(&RtfState::font, f.name);
        Set(&RtfState::encoding, f.encoding);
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
    case Cmd::Bin: break;  // only the loop passes data over
    case Cmd::Char: Emit(entry->text); break;
  }
}

const RtfParser::FontChoice& RtfParser::ChooseFont(int32_t number) {
  // Text names its fonts again and again; the table does not change once read.
  FontChoice* f;
  if (number >= 0 && number < kNumbered) {
    const size_t n = static_cast<size_t>(number);
    if (n >= fonts_.size()) fonts_.resize(std::min<size_t>(kNumbered, std::max<size_t>(16, 2 * n)));
    f = &fonts_[n];
  } else {
    if (otherFonts_.size() > 4096) otherFonts_.clear();
    f = &otherFonts_[number];
  }
  if (!f->known) {
    f->known = true;
    f->name = fonttable->getfont(number);
    f->encoding = RtfState::CharsetEncoding(fonttable->getcharset(number), documentEncoding_);
  }
  return *f;
}

void RtfParser::TablesChanged(bool fonts) {
  if (fonts) {
    fonts_.clear();
    otherFonts_.clear();
  }
  effects_.clear();
  runs_.clear();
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
  } else if (code < 0x800) {
    // The common characters, written straight (as DecodeUnicode would).
    char utf8[2];
    size_t n = 1;
    if (code < 0x80) {
      utf8[0] = static_cast<char>(code);
    } else {
      utf8[0] = static_cast<char>(0xC0 | (code >> 6));
      utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
      n = 2;
    }
    Emit(std::string_view(utf8, n));
  } else if (code < 0x10000) {
    const char utf8[3] = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (code & 0x3F))};
    Emit(std::string_view(utf8, 3));
  } else {
    Emit(state.front()->DecodeUnicode(value));
  }
  if (input && !replaying_) SkipFallback();
}

void RtfParser::SkipFallback() {
  // The characters written for readers without Unicode: a hex escape or a
  // control word counts as one; a brace ends the skip.
  int32_t n = ucCount_.front();
  if (n == 1) {
    // As a rule one plain character.
    const int c = input->PeekByte();
    if (c >= 0 && c != '{' && c != '}' && c != '\\' && c != '\r' && c != '\n') {
      input->ReadByte();
      return;
    }
  }
  std::string command;
  int32_t parameter = 0;
  while (n > 0) {
    int c = input->PeekByte();
    if (c < 0 || c == '{' || c == '}') return;
    input->ReadByte();
    if (c == '\r' || c == '\n') continue;
    if (c == '\\') {
      input->RtfParseCommand(command, parameter);
      if (fw::SameCaseBlind(command, "bin")) input->Skip(parameter);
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
    effects_.clear();
  }
  auto it = styleIndex_.find(id);
  return it == styleIndex_.end() ? nullptr : stylesheets[it->second].get();
}

size_t RtfParser::StyleChain(int32_t id, std::array<const RtfStylesheet*, kMaxStyleChain>& chain) {
  // The chain of bases, followed while it meets styles not yet on it.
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
  return length;
}

void RtfParser::Replay(const std::array<const RtfStylesheet*, kMaxStyleChain>& chain, size_t length) {
  const bool wasReplaying = replaying_;
  replaying_ = true;
  while (length > 0) chain[--length]->Apply(*this);
  replaying_ = wasReplaying;
}

const RtfParser::StyleEffect* RtfParser::EffectOf(int32_t id) {
  if (id < 0 || id >= kNumbered) return nullptr;
  FindStyle(id);  // the index up to date, and with it the effects
  if (effects_.empty()) effects_.resize(kNumbered);
  StyleEffect& effect = effects_[static_cast<size_t>(id)];
  if (effect.known) return effect.replayed ? nullptr : &effect;
  effect.known = true;
  std::array<const RtfStylesheet*, kMaxStyleChain> chain;
  const size_t length = StyleChain(id, chain);
  for (size_t k = 0; k < length && !effect.replayed; ++k)
    for (const std::string& command : chain[k]->commands) {
      const int index = Words().Find(command);
      if (!SetsFieldsOnly(index < 0 ? Cmd::None : kWords[index].cmd)) effect.replayed = true;
    }
  if (effect.replayed) return nullptr;
  // Every word sets its fields whatever they were: replayed on two states
  // unlike in every field, the fields the style sets end alike.
  RtfState* const outer = probe_;
  auto replayOn = [&](RtfState from) {
    probe_ = &from;
    Replay(chain, length);
    probe_ = outer;
    return from;
  };
  const RtfState a = replayOn(RtfState());
  const RtfState b = replayOn(UnlikeEveryField(RtfState()));
  effect.fields = ~a.FieldsUnlike(b) & RtfState::kAllFields;
  effect.values = a;
  return &effect;
}

bool RtfParser::DoWordRun() {
  if (!workedOutSteps || input->Position() - 1 < wordsUntil_) return false;
  // A document whose runs never come again is read word by word.
  if (runMisses_ >= 1024 && runMisses_ > runHits_) return false;
  const std::string_view bytes = input->WordRun();
  if (bytes.empty()) return false;
  if (runs_.empty()) runs_.resize(size_t{1} << kFewRunSlots);
  if (runMisses_ >= (size_t{1} << (kFewRunSlots - 1)) && runs_.size() < (size_t{1} << kRunSlots)) {
    // Many runs: a table of more slots, the runs worked out again in it.
    runs_.clear();
    runs_.resize(size_t{1} << kRunSlots);
  }
  const int bits = runs_.size() > (size_t{1} << kFewRunSlots) ? kRunSlots : kFewRunSlots;
  WordRun& run = runs_[HashOfRun(bytes) >> (64 - bits)];
  if (!SameBytes(run, bytes)) {
    // Met for the first time (or since another took its slot): its words
    // one by one, and its steps worked out should it come again.
    ++runMisses_;
    WordRun seen;
    seen.length = static_cast<uint32_t>(bytes.size());
    std::memcpy(seen.bytes.data(), bytes.data(), bytes.size());
    run = std::move(seen);
    wordsUntil_ = input->Position() - 1 + static_cast<int64_t>(bytes.size());
    return false;
  }
  ++runHits_;
  if (!run.worked) {
    run.worked = true;
    run.byWords = !MakeWordRun(bytes, run);
  }
  if (run.byWords) {
    wordsUntil_ = input->Position() - 1 + static_cast<int64_t>(bytes.size());
    return false;
  }
  FlushBytes();
  input->Advance(bytes.size() - 1);
  for (WordRun::Step& step : run.steps) {
    if (step.index >= 0) {
      // The words runs hold most, done here as the dispatch does them.
      const Entry& entry = kWords[step.index];
      if (entry.cmd == Cmd::Par) {
        if (trailing_) separators_.push_back(trailing_);
        trailing_ = '\r';
      } else if (entry.cmd == Cmd::Char) {
        Emit(entry.text);
      } else {
        Dispatch(step.index, {}, step.value);
      }
      continue;
    }
    // The fields taken in a state met before come to the state they came to.
    const RtfState* from = state.front();
    const RtfState* to;
    if (from == step.from[0]) {
      to = step.to[0];
    } else if (from == step.from[1]) {
      to = step.to[1];
    } else {
      scratch_ = *from;
      scratch_.TakeFields(step.fields, run.values[static_cast<size_t>(step.value)]);
      to = Keep(scratch_);
      step.last ^= 1;
      step.from[step.last] = from;
      step.to[step.last] = to;
    }
    if (to != from) {
      state.front() = to;
      dirty_ = true;
    }
  }
  return true;
}

bool RtfParser::MakeWordRun(std::string_view bytes, WordRun& run) {
  // The words as the scanner reads them, then back to the first.
  const int64_t start = input->Position();
  const int64_t end = start - 1 + static_cast<int64_t>(bytes.size());
  std::vector<WordRun::Step> words;
  bool whole = true;
  for (;;) {
    RtfScanner::WordKey key;
    int32_t value = 0;
    input->ScanCommand(value, key);
    words.push_back({Words().Find(key), value, 0});
    if (input->Position() >= end) break;
    if (input->ReadByte() != '\\') {
      whole = false;
      break;
    }
  }
  whole = whole && input->Position() == end;
  input->Rewind(start);
  if (!whole) return false;
  for (WordRun::Step& w : words) {
    const RunRole role = RoleInRun(w.index < 0 ? Cmd::None : kWords[w.index].cmd);
    if (role == RunRole::ByWords) return false;
    if (role == RunRole::SetsFields && kWords[w.index].cmd == Cmd::Style && !EffectOf(w.value)) return false;
    if (role == RunRole::SetsFields)
      w.fields = 1;
    else if (role == RunRole::Nothing)
      w.index = -1;
  }
  // Neighbours that only set fields become one step.
  for (size_t k = 0; k < words.size();) {
    if (words[k].index < 0) {
      ++k;
    } else if (words[k].fields == 0) {
      run.steps.push_back({words[k].index, words[k].value, 0});
      ++k;
    } else {
      size_t to = k;
      while (to < words.size() && (words[to].index < 0 || words[to].fields != 0)) ++to;
      WordRun::Step step{-1, static_cast<int32_t>(run.values.size()), 0};
      run.values.emplace_back();
      EffectOfWords(words, k, to, step.fields, run.values.back());
      run.steps.push_back(step);
      k = to;
    }
  }
  return true;
}

void RtfParser::EffectOfWords(const std::vector<WordRun::Step>& words, size_t from, size_t to, uint32_t& fields,
                              RtfState& values) {
  // Each of these words sets its fields whatever they were: done on two
  // states unlike in every field, the fields they set end alike.
  const bool wasReplaying = replaying_;
  replaying_ = true;
  RtfState* const outer = probe_;
  auto doOn = [&](RtfState on) {
    probe_ = &on;
    for (size_t k = from; k < to; ++k)
      if (words[k].index >= 0) Dispatch(words[k].index, {}, words[k].value);
    probe_ = outer;
    return on;
  };
  const RtfState a = doOn(RtfState());
  const RtfState b = doOn(UnlikeEveryField(RtfState()));
  replaying_ = wasReplaying;
  fields = ~a.FieldsUnlike(b) & RtfState::kAllFields;
  values = a;
}

void RtfParser::ApplyStyle(int32_t id) {
  if (const StyleEffect* effect = workedOutSteps ? EffectOf(id) : nullptr) {
    scratch_ = Now();
    if (scratch_.TakeFields(effect->fields, effect->values)) Replace(scratch_);
    return;
  }
  // Every paragraph names its style, so the chain is kept off the heap.
  std::array<const RtfStylesheet*, kMaxStyleChain> chain;
  Replay(chain, StyleChain(id, chain));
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

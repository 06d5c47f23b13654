#include "rtf/RtfParser.h"

#include <algorithm>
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
  Rtf, Deff, Charset, Ansicp, Deflang,
  Fonttbl, Colortbl, Stylesheet, Info, Ignore,
  Plain, Bold, Italic, Underline, UnderlineOn, UnderlineOff, Outline, Shadow, Caps, SmallCaps,
  FontSize, Expand, Font, ForeColor, BackColor, Style,
  Pard, Left, Centre, Right, Justify,
  Par, Tab, Literal, Hex, Unicode, Uc, LongDate, ShortDate, ShortTime,
  Char,  // writes the code point of its entry
};

struct Entry {
  Cmd cmd;
  uint32_t codePoint = 0;
};

const std::unordered_map<std::string, Entry>& Words() {
  static const std::unordered_map<std::string, Entry> words = [] {
    std::unordered_map<std::string, Entry> w;
    w["rtf"] = {Cmd::Rtf};
    w["deff"] = {Cmd::Deff};
    for (const char* k : {"ansi", "mac", "pc", "pca"}) w[k] = {Cmd::Charset};
    w["ansicp"] = {Cmd::Ansicp};
    w["ansicpg"] = {Cmd::Ansicp};
    w["deflang"] = {Cmd::Deflang};
    w["fonttbl"] = {Cmd::Fonttbl};
    w["colortbl"] = {Cmd::Colortbl};
    w["stylesheet"] = {Cmd::Stylesheet};
    w["info"] = {Cmd::Info};
    // Groups whose content is not text: pictures, headers and footers,
    // index and contents entries, objects, a field's instruction.
    for (const char* k : {"pict", "macpict", "pmmetafile", "wmetafile", "dibitmap", "wbitmap", "header", "headerl",
                          "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "fldinst", "xe", "tc",
                          "object", "*"})
      w[k] = {Cmd::Ignore};
    w["plain"] = {Cmd::Plain};
    w["b"] = {Cmd::Bold};
    w["i"] = {Cmd::Italic};
    w["ul"] = {Cmd::Underline};
    for (const char* k : {"uld", "uldb", "ulw"}) w[k] = {Cmd::UnderlineOn};
    w["ulnone"] = {Cmd::UnderlineOff};
    w["outl"] = {Cmd::Outline};
    w["shad"] = {Cmd::Shadow};
    w["caps"] = {Cmd::Caps};
    w["smcaps"] = {Cmd::SmallCaps};
    w["fs"] = {Cmd::FontSize};
    w["expnd"] = {Cmd::Expand};
    w["f"] = {Cmd::Font};
    w["cf"] = {Cmd::ForeColor};
    w["cb"] = {Cmd::BackColor};
    w["s"] = {Cmd::Style};
    w["pard"] = {Cmd::Pard};
    w["ql"] = {Cmd::Left};
    w["qc"] = {Cmd::Centre};
    w["qr"] = {Cmd::Right};
    w["qj"] = {Cmd::Justify};
    for (const char* k : {"par", "line", "\n", "\r", "\x03"}) w[k] = {Cmd::Par};
    w["tab"] = {Cmd::Tab};
    for (const char* k : {"{", "}", "\\"}) w[k] = {Cmd::Literal};
    w["'"] = {Cmd::Hex};
    w["u"] = {Cmd::Unicode};
    w["uc"] = {Cmd::Uc};
    w["chdate"] = {Cmd::LongDate};
    w["chdpl"] = {Cmd::LongDate};
    w["chdpa"] = {Cmd::ShortDate};
    w["chtime"] = {Cmd::ShortTime};
    w["emdash"] = {Cmd::Char, 0x2014};
    w["endash"] = {Cmd::Char, 0x2013};
    w["bullet"] = {Cmd::Char, 0x2022};
    w["lquote"] = {Cmd::Char, 0x2018};
    w["rquote"] = {Cmd::Char, 0x2019};
    w["ldblquote"] = {Cmd::Char, 0x201C};
    w["rdblquote"] = {Cmd::Char, 0x201D};
    w["~"] = {Cmd::Char, 0x00A0};  // no-break space
    w["_"] = {Cmd::Char, 0x2011};  // no-break hyphen
    return w;
  }();
  return words;
}

bool IsBin(const std::string& word) {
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
  handed_ = nullptr;
  if (progress) progress->SetMaximum(100);
  if (!target.Preprocess()) return;
  RtfScanner scanner(stream);
  input = &scanner;
  try {
    Loop();
    FlushBytes();
  } catch (...) {
    input = nullptr;
    pendingBytes_.clear();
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
  std::string command;
  int32_t parameter = 0;
  for (;;) {
    if (needTrail_) {
      // The second byte of a two-byte character may be written plainly.
      int c = input->PeekByte();
      if (c >= 0 && c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n') {
        input->ReadByte();
        AddByte(c, false);
        continue;
      }
    }
    std::string_view text = input->TakeText();
    if (!text.empty()) {
      FlushBytes();
      Emit(std::string(text));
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
        if (state.size() <= 1) return;  // a "}" more than the document opened
        CloseGroup();
        // The group's formatting ends here: the target must know before
        // the text that follows.
        HandOff();
        break;
      case '\\':
        input->RtfParseCommand(command, parameter);
        if (command == "'") {
          AddByte(parameter, true);
        } else if (needTrail_ && command.size() == 1 &&
                   (command[0] == '\\' || command[0] == '{' || command[0] == '}')) {
          AddByte(static_cast<unsigned char>(command[0]), true);
        } else if (IsBin(command)) {
          FlushBytes();
          input->Skip(parameter);
        } else {
          FlushBytes();
          DoCommand(command, parameter);
        }
        break;
      case '\r':
      case '\n':
      case 3:
        break;
      default:
        AddByte(c, false);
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
  state.push_front(state.front()->Clone());
  ucCount_.push_front(ucCount_.front());
}

void RtfParser::CloseGroup() {
  if (state.size() <= 1) return;
  state.pop_front();
  ucCount_.pop_front();
}

void RtfParser::PopDestination() { CloseGroup(); }

void RtfParser::AddByte(int byte, bool escaped) {
  pendingBytes_.push_back(static_cast<char>(byte & 0xFF));
  pendingEscaped_ = pendingEscaped_ || escaped;
  int32_t enc = state.front()->encoding;
  if (needTrail_)
    needTrail_ = false;
  else if (enc > 0 && fw::TextEncodingIsLeadByte(enc, static_cast<uint8_t>(byte)))
    needTrail_ = true;
}

void RtfParser::FlushBytes() {
  if (pendingBytes_.empty()) return;
  std::string text = fw::TextToUTF8(pendingBytes_, state.front()->encoding);
  pendingBytes_.clear();
  needTrail_ = false;
  Emit(text);
  // The escapes are control words of their own: the target gets the state
  // after them, once per run.
  if (pendingEscaped_) {
    pendingEscaped_ = false;
    HandOff();
  }
}

void RtfParser::Emit(const std::string& text) {
  pendingHigh_ = 0;
  Write(text);
}

void RtfParser::HandOff() {
  if (!currenttarget) return;
  // Most control words change nothing the target shows; a copy that equals
  // the last one handed would only split its run.
  if (handed_ && *handed_ == *state.front()) return;
  handed_ = state.front()->Clone();
  currenttarget->SetState(handed_->Clone());
}

void RtfParser::DoCommand(const std::string& word, int32_t value) {
  std::string key = word;
  for (char& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  const auto& words = Words();
  auto it = words.find(key);
  RtfState& s = *state.front();
  if (it != words.end()) {
    // Destinations read the document on; not from inside a style's replay.
    const bool canRead = input != nullptr && !replaying_;
    switch (it->second.cmd) {
      case Cmd::Rtf: rtfversion = value; break;
      case Cmd::Deff: defaultfontid = value; break;
      case Cmd::Charset: s.SetEncoding(key, 0); break;
      case Cmd::Ansicp: s.SetEncoding("ansicp", value); break;
      case Cmd::Deflang: s.SetEncoding("deflang", 0); break;
      case Cmd::Fonttbl:
        if (canRead) {
          fonttable = std::make_shared<RtfFont>();
          bool ok = fonttable->parse(*input);
          PopDestination();
          if (!ok) {
            fonttable.reset();
          } else {
            std::string name = fonttable->getfont(defaultfontid);
            if (!name.empty()) state.front()->font = name;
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
      case Cmd::Plain: s.SetPlain(); break;
      case Cmd::Bold: s.bold = value == 1; break;
      case Cmd::Italic: s.italic = value == 1; break;
      case Cmd::Underline: s.underline = value == 1; break;
      case Cmd::UnderlineOn: s.underline = true; break;
      case Cmd::UnderlineOff: s.underline = false; break;
      case Cmd::Outline: s.outline = value == 1; break;
      case Cmd::Shadow: s.shadow = value == 1; break;
      case Cmd::Caps: s.capitals = value == 1; break;
      case Cmd::SmallCaps: s.smallcapitals = value == 1; break;
      case Cmd::FontSize:
        if (value > 0) s.textsize = value / 2.0;
        break;
      case Cmd::Expand: s.expanded = value / 4.0; break;
      case Cmd::Font:
        if (fonttable) {
          s.font = fonttable->getfont(value);
          s.SetEncoding("fcharset", fonttable->getcharset(value));
        }
        break;
      case Cmd::ForeColor:
        if (colortable) s.foregroundcolor = colortable->getcolor(value);
        break;
      case Cmd::BackColor:
        if (colortable) s.backgroundcolor = colortable->getcolor(value);
        break;
      case Cmd::Style: ApplyStyle(value); break;
      case Cmd::Pard:
      case Cmd::Left: s.alignment = 1; break;
      case Cmd::Centre: s.alignment = 2; break;
      case Cmd::Right: s.alignment = 3; break;
      case Cmd::Justify: s.alignment = 4; break;
      case Cmd::Par: Emit("\r"); break;
      case Cmd::Tab: Emit(" "); break;
      case Cmd::Literal: Emit(word); break;
      case Cmd::Hex: Emit(s.Decode(value)); break;
      case Cmd::Unicode: Unicode(value); break;
      case Cmd::Uc: ucCount_.front() = std::clamp(value, 0, 16); break;
      case Cmd::LongDate: Emit(fw::Date().LongDate()); break;
      case Cmd::ShortDate: Emit(fw::Date().ShortDate()); break;
      case Cmd::ShortTime: Emit(fw::Date().ShortTime()); break;
      case Cmd::Char: Emit(fw::CodePointToUTF8(it->second.codePoint)); break;
    }
  }
  HandOff();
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
  // The chain of bases, followed while it meets styles not yet on it.
  std::vector<const RtfStylesheet*> chain;
  const RtfStylesheet* style = FindStyle(id);
  while (style && chain.size() < kMaxStyleChain) {
    chain.push_back(style);
    int32_t base = style->sbasedon;
    if (base == RtfStylesheet::kNoStyle || base == style->id) break;
    bool onChain = false;
    for (const RtfStylesheet* st : chain)
      if (st->id == base) onChain = true;
    if (onChain) break;
    style = FindStyle(base);
  }
  const bool wasReplaying = replaying_;
  replaying_ = true;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Apply(*this);
  replaying_ = wasReplaying;
}

void RtfParser::Write(const std::string& text) {
  if (currenttarget && !text.empty()) currenttarget->Write(text);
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

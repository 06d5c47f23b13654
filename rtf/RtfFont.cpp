/*
 * Reads an RTF font table into four parallel vectors and answers queries by font number or name.
 * Reading and addfont append to all four together, so one index names the same entry in each.
 * Lookups start at index 1, and getfont remembers its answers per number until the table is next
 * parsed or added to.
 */
#include "rtf/RtfFont.h"

#include "framework/core/CaseBlind.h"
#include "framework/core/Thread.h"
#include "framework/paint/Fonts.h"
#include "rtf/RtfScanner.h"

namespace {

bool DesktopHasFont(const std::string& name) { return fw::FontAvailable(name); }

const char* const kFamilies[] = {"froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fnil"};

}  // namespace

// Answers already remembered by getfont are not asked again when this pointer is changed.
bool (*RtfFont::FontInstalled)(const std::string& name) = DesktopHasFont;

RtfFont::RtfFont() : name(1), id(1, 0), family(1), charset(1, 0) {}

bool RtfFont::parse(RtfScanner& input) {
  chosen_.clear();
  int depth = 1;
  // Until the first \f word, anything read lands in the placeholder at index 0, which lookups
  // skip.
  size_t current = 0;
  std::string command;
  int32_t parameter = 0;
  for (;;) {
    int c = input.ReadByte();
    if (c < 0) return false;
    if (c == '{') {
      ++depth;
      if (depth > 2) {
        // An entry sits at depth 2; a group nested deeper is passed over with its closing brace,
        // hence the reset.
        input.RtfIgnoreGroup();
        depth = 2;
      }
    } else if (c == '}') {
      --depth;
    } else if (c == '\\') {
      input.RtfParseCommand(command, parameter);
      if (fw::SameCaseBlind(command, "f")) {
        name.emplace_back();
        id.push_back(parameter);
        family.emplace_back();
        charset.push_back(-1);
        current = name.size() - 1;
      } else if (fw::SameCaseBlind(command, "fcharset")) {
        charset[current] = parameter;
      } else if (fw::SameCaseBlind(command, "bin")) {
        // Raw data may hold brace bytes, which would upset the depth count.
        input.Skip(parameter);
      } else {
        for (const char* f : kFamilies)
          if (fw::SameCaseBlind(command, f)) family[current] = command;
      }
    } else if (c != '\r' && c != '\n') {
      // The byte just read is the first of the name, so it goes back before the label is read.
      input.StepBack();
      name[current] = input.RtfParseLabel();
    }
    if (depth == 0) return true;
    fw::Thread::YieldPoint();
  }
}

int32_t RtfFont::count() const { return static_cast<int32_t>(name.size()) - 1; }

int RtfFont::Find(int32_t fontNumber) const {
  for (size_t i = 1; i < id.size(); ++i)
    if (id[i] == fontNumber) return static_cast<int>(i);
  return -1;
}

std::string RtfFont::getfont(int32_t fontNumber) const {
  auto it = chosen_.find(fontNumber);
  if (it != chosen_.end()) return it->second;
  // Stored even when the answer is "System", so an unknown number is searched for only once.
  return chosen_[fontNumber] = Choose(fontNumber);
}

std::string RtfFont::Choose(int32_t fontNumber) const {
  int i = Find(fontNumber);
  if (i < 0) return "System";
  const std::string& n = name[static_cast<size_t>(i)];
  if (!n.empty() && FontInstalled(n)) return n;
  const std::string& f = family[static_cast<size_t>(i)];
  // Stays for "fnil" and for an entry without a family word.
  std::string substitute = "Geneva";
  if (fw::SameCaseBlind(f, "froman")) substitute = "Times";
  else if (fw::SameCaseBlind(f, "fswiss")) substitute = "Helvetica";
  else if (fw::SameCaseBlind(f, "fmodern")) substitute = "Courier";
  else if (fw::SameCaseBlind(f, "fscript")) substitute = "Script";
  else if (fw::SameCaseBlind(f, "fdecor")) substitute = "Zapf Chancery";
  else if (fw::SameCaseBlind(f, "ftech")) substitute = "Symbol";
  return FontInstalled(substitute) ? substitute : "System";
}

int32_t RtfFont::getcharset(int32_t fontNumber) const {
  int i = Find(fontNumber);
  return i < 0 ? 0 : charset[static_cast<size_t>(i)];
}

int32_t RtfFont::getid(const std::string& fontName) const {
  for (size_t i = 1; i < name.size(); ++i)
    if (fw::SameCaseBlind(name[i], fontName)) return id[i];
  return 0;
}

void RtfFont::addfont(const std::string& fontName) {
  chosen_.clear();
  // Must come before the name is pushed, since count() goes by the names: with two entries the new
  // number is 3.
  id.push_back(count() + 1);
  name.push_back(fontName);
  charset.push_back(0);
  if (fw::SameCaseBlind(fontName, "Times")) family.push_back("froman");
  else if (fw::SameCaseBlind(fontName, "Helvetica")) family.push_back("fswiss");
  else if (fw::SameCaseBlind(fontName, "Courier")) family.push_back("fmodern");
  else family.push_back("fnil");
}

std::string RtfFont::getstring() const {
  std::string out = "{\\fonttbl";
  for (size_t i = 1; i < name.size(); ++i) {
    out += "{\\f" + std::to_string(id[i]);
    // Both -1 (none named) and 0 are left out.
    if (charset[i] > 0) out += "\\fcharset" + std::to_string(charset[i]);
    if (!family[i].empty()) out += "\\" + family[i];
    out += " " + name[i] + ";}";
  }
  return out + "}";
}

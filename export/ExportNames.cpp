#include "export/ExportNames.h"

#include <array>

#include "framework/core/CaseBlind.h"
#include "library/Module1.h"

namespace {

// The characters other systems do not take in names, and a few others.
const std::array<const char*, 20> kReplaced = {"\\", "/", "*", "?", "\"", "<", ">", "|", "$", "&",
                                               "(",  ")", "[", "{", ";", "~", "`", "'", ":", "\xCB\x86"};

const std::array<const char*, 21> kReservedNames = {"com1", "com2", "com3", "com4", "com5", "com6", "com7",
                                                    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5",
                                                    "lpt6", "lpt7", "lpt8", "lpt9", "con",  "nul",  "prn"};

void ReplaceAll(std::string& s, const std::string& what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) s.replace(at, what.size(), "_");
}

// The length of s cut to at most max bytes without splitting a UTF-8 character.
// A character has at most three continuation bytes; longer runs are not UTF-8
// and are cut where they stand, or a name of them would lose its whole stem.
size_t CutPoint(const std::string& s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t cut = max;
  while (cut > 0 && max - cut < 3 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) return max;
  return cut;
}

// The extension (from the last dot) when it is short enough to keep.
size_t ExtensionStart(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0 || s.size() - dot > 16) return s.size();
  return dot;
}

std::string Shortened(const std::string& name) {
  if (name.size() <= ExportNames::kMaxNameBytes) return name;
  const size_t ext = ExtensionStart(name);
  const std::string extension = name.substr(ext);
  const std::string stem = name.substr(0, ext);
  return stem.substr(0, CutPoint(stem, ExportNames::kMaxNameBytes - extension.size())) + extension;
}

}  // namespace

std::string ExportNames::ReplaceChars(const std::string& name) {
  std::string s = name;
  // Each edge is looked at once, in this order.
  if (!s.empty() && s.front() == '.') s.front() = '_';
  if (!s.empty() && s.back() == '.') s.back() = '_';
  if (!s.empty() && s.front() == ' ') s.front() = '_';
  if (!s.empty() && s.back() == ' ') s.back() = '_';
  if (Module1::ChangeCharsForPC) {
    for (const char* c : kReplaced) ReplaceAll(s, c);
    for (const char* reserved : kReservedNames)
      if (fw::SameCaseBlind(s, reserved)) {
        s += "_";
        break;
      }
  }
  return OneComponent(s);
}

std::string ExportNames::OneComponent(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '/' || c == '\0') c = '_';
  if (s.empty() || s == "." || s == "..") return "_";
  return Shortened(s);
}

std::string ExportNames::NumberedName(const std::string& name, int n) {
  const size_t ext = ExtensionStart(name);
  const std::string extension = name.substr(ext);
  const std::string suffix = " " + std::to_string(n);
  std::string stem = name.substr(0, ext);
  stem = stem.substr(0, CutPoint(stem, kMaxNameBytes - extension.size() - suffix.size()));
  return OneComponent(stem + suffix + extension);
}

fw::Ref<fw::FolderItem> ExportNames::CreateEnclosingFolderStructure(const fw::Ref<fw::FolderItem>& destination,
                                                                    int32_t album) {
  if (!destination) return nullptr;
  if (Module1::CopyDestFolderType != 1 || album < 0 || album >= Module1::totalAlbums ||
      album > Module1::aAlbumNames.UBound())
    return destination;
  auto folder = destination->Child(ReplaceChars(Module1::aAlbumNames(album)));
  if (folder && !folder->Exists()) folder->CreateAsFolder();
  return folder;
}

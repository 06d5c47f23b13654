#pragma once
// The formatting at one point of an RTF document: character attributes,
// paragraph alignment, and the encoding its escaped bytes are read in. The
// reader keeps a stack of these, one per open group, and hands copies to its
// target. Text it produces is UTF-8, which is what the target receives.
#include <cstdint>
#include <string>

#include "framework/paint/Color.h"
#include "framework/core/Object.h"

class RtfState {
 public:
  // The defaults: "System" 12 pt, plain, black, left-aligned, no encoding.
  RtfState();

  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string font = "System";
  double textsize = 12;  // points
  bool outline = false;
  bool shadow = false;
  fw::Color foregroundcolor = 0;
  fw::Color backgroundcolor = 0;
  double expanded = 0;  // extra character spacing, points
  // Mac OS text-encoding code of the document's escaped bytes; 0 and below:
  // the bytes are taken as Mac OS Roman.
  int32_t encoding = 0;
  bool capitals = false;
  bool smallcapitals = false;
  int32_t alignment = 1;  // 1 left, 2 centred, 3 right, 4 justified
  // The encoding of the text decoding produces: always UTF-8 here (the
  // field 0 stands for "the target's own").
  int32_t nativeencoding = 0;

  // Switches the character styles off (not font, size, colours or alignment).
  void SetPlain();
  // An independent copy.
  fw::Ref<RtfState> Clone() const;
  // The character of an escaped byte (0..255) in the state's encoding, as UTF-8.
  std::string Decode(int32_t byte) const;
  // Sets the encoding from a keyword and its parameter ("ansicpg", "fcharset",
  // ...); a code page or character set we do not know changes nothing.
  void SetEncoding(const std::string& keyword, int32_t parameter);
  // The encoding of a font's character set ("fcharset"); otherwise for a
  // character set we do not know (or none, -1).
  static int32_t CharsetEncoding(int32_t charset, int32_t otherwise);
  // A Unicode escape's character as UTF-8.
  std::string DecodeUnicode(int32_t code) const;
  void Version() const {}

  bool operator==(const RtfState&) const = default;

  // The fields one by one, as bits (bold the lowest, in declaration order):
  // which of them differ from other's, and taking those of from.
  static constexpr uint32_t kAllFields = (1u << 15) - 1;
  uint32_t FieldsUnlike(const RtfState& other) const;
  // Whether any of them changed.
  bool TakeFields(uint32_t fields, const RtfState& from);
};

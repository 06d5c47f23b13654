#include "rtf/RtfState.h"

#include "rtf/RtfScanner.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "framework/core/TextEncoding.h"

namespace {

// The code pages a document may declare, with the Mac code of each.
struct CodePage {
  int32_t page;
  int32_t code;
};
constexpr CodePage kCodePages[] = {
    {860, 0x0415},  {862, 0x0417},  {863, 0x0418},  {864, 0x0419},  {865, 0x041A},  {866, 0x041B},
    {874, 0x041D},  {932, 0x0420},  {936, 0x0421},  {949, 0x0422},  {950, 0x0423},  {1250, 0x0501},
    {1251, 0x0502}, {1252, 0x0500}, {1253, 0x0503}, {1254, 0x0504}, {1255, 0x0505}, {1256, 0x0506},
    {1257, 0x0507}, {1258, 0x0508}, {1361, 0x0510},
};

// The character sets a font may name, with the code page its bytes are in.
struct Charset {
  int32_t charset;
  int32_t codePage;
};
constexpr Charset kCharsets[] = {
    {0, 1252},     // ANSI
    {77, 10000},   // Mac Roman
    {78, 10001},   // Mac Japanese
    {79, 10003},   // Mac Korean
    {80, 10008},   // Mac Simplified Chinese
    {81, 10002},   // Mac Traditional Chinese
    {88, 10029},   // Mac Central European
    {89, 10007},   // Mac Cyrillic
    {128, 932},    // Shift-JIS
    {129, 949},    // Korean (Hangul)
    {130, 1361},   // Korean (Johab)
    {134, 936},    // GB2312
    {136, 950},    // Big5
    {161, 1253},   // Greek
    {162, 1254},   // Turkish
    {163, 1258},   // Vietnamese
    {177, 1255},   // Hebrew
    {178, 1256},   // Arabic
    {186, 1257},   // Baltic
    {204, 1251},   // Cyrillic
    {222, 874},    // Thai
    {238, 1250},   // Central European
    {254, 437},    // PC 437
};
constexpr int32_t kUnknown = -1;

}  // namespace

RtfState::RtfState() {
  font = "System";
  textsize = 12;
  SetPlain();
  foregroundcolor = 0;
  alignment = 1;
  nativeencoding = 0;
}

void RtfState::SetPlain() {
  bold = italic = underline = outline = shadow = capitals = smallcapitals = false;
  expanded = 0;
}

uint32_t RtfState::FieldsUnlike(const RtfState& o) const {
  uint32_t unlike = 0;
  unlike |= (bold != o.bold) << 0;
  unlike |= (italic != o.italic) << 1;
  unlike |= (underline != o.underline) << 2;
  unlike |= (font != o.font) << 3;
  unlike |= (textsize != o.textsize) << 4;
  unlike |= (outline != o.outline) << 5;
  unlike |= (shadow != o.shadow) << 6;
  unlike |= (foregroundcolor != o.foregroundcolor) << 7;
  unlike |= (backgroundcolor != o.backgroundcolor) << 8;
  unlike |= (expanded != o.expanded) << 9;
  unlike |= (encoding != o.encoding) << 10;
  unlike |= (capitals != o.capitals) << 11;
  unlike |= (smallcapitals != o.smallcapitals) << 12;
  unlike |= (alignment != o.alignment) << 13;
  unlike |= (nativeencoding != o.nativeencoding) << 14;
  return unlike;
}

bool RtfState::TakeFields(uint32_t fields, const RtfState& from) {
  bool changed = false;
#define KP_TAKE(bit, field)                                  \
  if ((fields & (1u << (bit))) && field != from.field) { \
    field = from.field;                                      \
    changed = true;                                          \
  }
  // The seven switches first, as a rule all of them or none.
  if (fields & 0x1867u) {
    KP_TAKE(0, bold)
    KP_TAKE(1, italic)
    KP_TAKE(2, underline)
    KP_TAKE(5, outline)
    KP_TAKE(6, shadow)
    KP_TAKE(11, capitals)
    KP_TAKE(12, smallcapitals)
  }
  KP_TAKE(3, font)
  KP_TAKE(4, textsize)
  KP_TAKE(7, foregroundcolor)
  KP_TAKE(8, backgroundcolor)
  KP_TAKE(9, expanded)
  KP_TAKE(10, encoding)
  KP_TAKE(13, alignment)
  KP_TAKE(14, nativeencoding)
#undef KP_TAKE
  return changed;
}

fw::Ref<RtfState> RtfState::Clone() const { return std::make_shared<RtfState>(*this); }

std::string RtfState::Decode(int32_t byte) const {
  char b = static_cast<char>(byte & 0xFF);
  return fw::TextToUTF8(std::string_view(&b, 1), encoding);
}

void RtfState::SetEncoding(const std::string& keyword, int32_t parameter) {
  if (RtfScanner::RtfSameWord(keyword, "mac")) {
    encoding = 0;
  } else if (RtfScanner::RtfSameWord(keyword, "ansi") || RtfScanner::RtfSameWord(keyword, "pc") || RtfScanner::RtfSameWord(keyword, "pca")) {
    encoding = fw::kTextEncodingWindowsLatin1;
  } else if (RtfScanner::RtfSameWord(keyword, "ansicp") || RtfScanner::RtfSameWord(keyword, "ansicpg")) {
    for (const CodePage& cp : kCodePages)
      if (cp.page == parameter) encoding = cp.code;
  } else if (RtfScanner::RtfSameWord(keyword, "fcharset")) {
    encoding = CharsetEncoding(parameter, encoding);
  }
}

int32_t RtfState::CharsetEncoding(int32_t charset, int32_t otherwise) {
  // Every font word asks: the encodings are looked up once.
  static const std::array<int32_t, 256> encodings = [] {
    std::array<int32_t, 256> e;
    e.fill(kUnknown);
    for (const Charset& cs : kCharsets) e[static_cast<size_t>(cs.charset)] = fw::TextEncodingFromCodePage(cs.codePage);
    return e;
  }();
  if (charset < 0 || charset > 255) return otherwise;
  const int32_t e = encodings[static_cast<size_t>(charset)];
  return e == kUnknown ? otherwise : e;
}

std::string RtfState::DecodeUnicode(int32_t code) const {
  // RTF writes codes above 32767 as negative 16-bit numbers.
  int64_t c = code;
  if (c < 0) c += 65536;
  if (c < 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::string();
  return fw::CodePointToUTF8(static_cast<uint32_t>(c));
}

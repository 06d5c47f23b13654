#include "rtf/RtfState.h"

#include "rtf/RtfScanner.h"

#include <algorithm>
#include <cctype>

#include "framework/TextEncoding.h"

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
    if (parameter == 0) encoding = fw::kTextEncodingWindowsLatin1;
    else if (parameter == 77) encoding = 0;
    else if (parameter == 136) encoding = 0x0A03;
  }
}

std::string RtfState::DecodeUnicode(int32_t code) const {
  // RTF writes codes above 32767 as negative 16-bit numbers.
  int64_t c = code;
  if (c < 0) c += 65536;
  if (c < 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::string();
  return fw::CodePointToUTF8(static_cast<uint32_t>(c));
}

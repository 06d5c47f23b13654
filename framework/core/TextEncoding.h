#pragma once
// Text encodings by their Mac OS text-encoding codes (Mac Roman 0, the DOS
// code pages at 0x0400, the Windows ones at 0x0500, the CJK ones...) or by
// Windows code page number, converted to UTF-8. Conversion never fails: an
// unknown code reads as Latin-1 (0 and below as Mac Roman), and a byte the
// encoding has no character for gives U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

constexpr int32_t kTextEncodingMacRoman = 0;
constexpr int32_t kTextEncodingUnicode = 0x0100;
constexpr int32_t kTextEncodingWindowsLatin1 = 0x0500;

// The Mac code of a Windows or DOS code page (1252 gives 0x0500); -1 when
// the code page is not one we know.
int32_t TextEncodingFromCodePage(int32_t codePage);
// The converter's name for a code ("CP1252"); "" when unknown.
std::string TextEncodingName(int32_t code);
// Whether the encoding writes some characters with more than one byte.
bool TextEncodingIsMultiByte(int32_t code);
// Whether byte opens a two-byte character in that encoding.
bool TextEncodingIsLeadByte(int32_t code, uint8_t byte);

// bytes read in the encoding code, as UTF-8.
std::string TextToUTF8(std::string_view bytes, int32_t code);
// The same, appended to out.
void AppendTextAsUTF8(std::string& out, std::string_view bytes, int32_t code);
// bytes in a Windows code page, as UTF-8 (unknown code pages as Latin-1).
std::string CodePageToUTF8(std::string_view bytes, int32_t codePage);

// One code point as UTF-8; surrogates and values past U+10FFFF give U+FFFD.
std::string CodePointToUTF8(uint32_t codePoint);
void AppendCodePoint(std::string& out, uint32_t codePoint);

}  // namespace fw

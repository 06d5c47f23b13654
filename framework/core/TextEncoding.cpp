/*
 * Turns bytes in a numbered text encoding into UTF-8, and answers questions about those encodings
 * from one table of codes, code pages and iconv names. A conversion takes one of three paths:
 * codes of 0 and below go through a built-in Mac Roman table, one-byte encodings through a
 * 256-entry table built on first use, and the rest through iconv a buffer at a time. Converters
 * and byte tables sit in static caches keyed by encoding code, and the byte tables are themselves
 * filled through the cached converters. Where no converter can be had, each byte is written as the
 * code point of the same value.
 */
#include "framework/core/TextEncoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>

namespace fw {

namespace {

// Which byte values open a two-byte character; TextEncodingIsLeadByte holds the ranges. None does
// not by itself mean one byte per character: the UTF-16BE and UTF-8 rows carry it too.
enum class Lead { None, ShiftJIS, Johab, HighHalf };

// The code is the key, not the name: EUC-KR, for one, serves both 0x0003 and 0x0940.
struct EncodingInfo {
  int32_t code;
  int32_t codePage;  // 0: no Windows code page
  const char* name;  // iconv's name
  Lead lead;
};

// The Mac codes we know, with the converter that reads each.
constexpr EncodingInfo kEncodings[] = {
    {0x0001, 10001, "SHIFT_JIS", Lead::ShiftJIS},
    {0x0002, 10002, "BIG5", Lead::HighHalf},
    {0x0003, 10003, "EUC-KR", Lead::HighHalf},
    {0x0007, 10007, "MAC-CYRILLIC", Lead::None},
    {0x0019, 10008, "EUC-CN", Lead::HighHalf},
    {0x001D, 10029, "MAC-CENTRALEUROPE", Lead::None},
    {0x0025, 10079, "MAC-IS", Lead::None},
    {0x0100, 0, "UTF-16BE", Lead::None},
    {0x0201, 28591, "ISO-8859-1", Lead::None},
    {0x0202, 28592, "ISO-8859-2", Lead::None},
    {0x0203, 28593, "ISO-8859-3", Lead::None},
    {0x0204, 28594, "ISO-8859-4", Lead::None},
    {0x0205, 28595, "ISO-8859-5", Lead::None},
    {0x0206, 28596, "ISO-8859-6", Lead::None},
    {0x0207, 28597, "ISO-8859-7", Lead::None},
    {0x0208, 28598, "ISO-8859-8", Lead::None},
    {0x0209, 28599, "ISO-8859-9", Lead::None},
    {0x020F, 28605, "ISO-8859-15", Lead::None},
    {0x0400, 437, "CP437", Lead::None},
    {0x0405, 737, "CP737", Lead::None},
    {0x0406, 775, "CP775", Lead::None},
    {0x0410, 850, "CP850", Lead::None},
    {0x0411, 851, "CP851", Lead::None},
    {0x0412, 852, "CP852", Lead::None},
    {0x0413, 855, "CP855", Lead::None},
    {0x0414, 857, "CP857", Lead::None},
    {0x0415, 860, "CP860", Lead::None},
    {0x0416, 861, "CP861", Lead::None},
    {0x0417, 862, "CP862", Lead::None},
    {0x0418, 863, "CP863", Lead::None},
    {0x0419, 864, "CP864", Lead::None},
    {0x041A, 865, "CP865", Lead::None},
    {0x041B, 866, "CP866", Lead::None},
    {0x041C, 869, "CP869", Lead::None},
    {0x041D, 874, "CP874", Lead::None},
    {0x0420, 932, "CP932", Lead::ShiftJIS},
    {0x0421, 936, "CP936", Lead::HighHalf},
    {0x0422, 949, "CP949", Lead::HighHalf},
    {0x0423, 950, "CP950", Lead::HighHalf},
    {0x0500, 1252, "CP1252", Lead::None},
    {0x0501, 1250, "CP1250", Lead::None},
    {0x0502, 1251, "CP1251", Lead::None},
    {0x0503, 1253, "CP1253", Lead::None},
    {0x0504, 1254, "CP1254", Lead::None},
    {0x0505, 1255, "CP1255", Lead::None},
    {0x0506, 1256, "CP1256", Lead::None},
    {0x0507, 1257, "CP1257", Lead::None},
    {0x0508, 1258, "CP1258", Lead::None},
    {0x0510, 1361, "JOHAB", Lead::Johab},
    {0x0600, 20127, "ASCII", Lead::None},
    {0x0631, 0, "GBK", Lead::HighHalf},
    {0x0632, 54936, "GB18030", Lead::HighHalf},
    {0x0920, 20932, "EUC-JP", Lead::HighHalf},
    {0x0930, 0, "EUC-CN", Lead::HighHalf},
    {0x0940, 51949, "EUC-KR", Lead::HighHalf},
    {0x0A01, 0, "SHIFT_JIS", Lead::ShiftJIS},
    {0x0A02, 20866, "KOI8-R", Lead::None},
    {0x0A03, 0, "BIG5", Lead::HighHalf},
    {0x0A06, 0, "BIG5-HKSCS", Lead::HighHalf},
    {0x08000100, 65001, "UTF-8", Lead::None},
};

// A linear scan that gives nullptr for a code not in the table. Mac Roman (0) has no row either,
// so callers that accept it must deal with it before coming here.
const EncodingInfo* Find(int32_t code) {
  for (const EncodingInfo& e : kEncodings)
    if (e.code == code) return &e;
  return nullptr;
}

// The upper half of Mac OS Roman (the euro at 0xDB, as Mac OS 8.5 on).
constexpr std::array<uint16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

constexpr uint32_t kReplacement = 0xFFFD;

// Owns one iconv descriptor. The starting value is the one iconv_open returns on failure, so its
// result can be stored unchecked and the destructor closes only what was really opened.
struct Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Iconv() {
    if (Ok()) iconv_close(cd);
  }
  bool Ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// One converter per encoding, opened on first use. Only the GUI thread's
// fibers convert, so the cache needs no lock.
iconv_t Converter(const EncodingInfo& e) {
  static std::map<int32_t, std::unique_ptr<Iconv>> cache;
  // A failed open leaves a filled slot holding the invalid descriptor, so it is not tried again
  // and callers must test for -1.
  auto& slot = cache[e.code];
  if (!slot) {
    slot = std::make_unique<Iconv>();
    slot->cd = iconv_open("UTF-8", e.name);
  }
  return slot->cd;
}

// The UTF-8 of each byte of a one-byte encoding, filled once through iconv.
using ByteTable = std::array<std::string, 256>;
const ByteTable& SingleByteTable(const EncodingInfo& e) {
  static std::map<int32_t, std::unique_ptr<ByteTable>> cache;
  auto& slot = cache[e.code];
  if (slot) return *slot;
  // The table lives on the heap and its slot is never erased, so the returned reference stays good
  // while other encodings are added.
  slot = std::make_unique<ByteTable>();
  iconv_t cd = Converter(e);
  for (int b = 0; b < 256; ++b) {
    std::string& out = (*slot)[static_cast<size_t>(b)];
    // Without a converter the table reads as Latin-1: byte 0xE9 becomes U+00E9.
    if (reinterpret_cast<intptr_t>(cd) == -1) {
      AppendCodePoint(out, static_cast<uint32_t>(b));
      continue;
    }
    char in = static_cast<char>(b);
    char* inp = &in;
    size_t inLeft = 1;
    char buf[8];
    char* outp = buf;
    size_t outLeft = sizeof buf;
    // Puts the shared converter back in its initial state, so that nothing left over from the
    // previous byte affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The Hebrew and Vietnamese converters hold a letter back for a mark
    // that may follow: the flush lets it out.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1) || outp == buf)
      AppendCodePoint(out, kReplacement);
    else
      out.assign(buf, static_cast<size_t>(outp - buf));
  }
  return *slot;
}

// Converts a whole run through a fixed buffer, looping until iconv accepts the rest or no input is
// left. The reset comes first because the cached descriptor may still hold state from an earlier
// text.
void AppendMultiByte(std::string& out, std::string_view bytes, iconv_t cd) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv asks for a non-const pointer but only moves it along; the bytes themselves are not
  // written.
  char* inp = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buf[1024];
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Output made before an error is kept first, so a replacement lands in its right place: for
    // 0x41 0xFF in SHIFT_JIS, "A" is appended here and U+FFFD after it.
    out.append(buf, static_cast<size_t>(outp - buf));
    if (r != static_cast<size_t>(-1)) break;
    // Only the buffer was full: iconv has already moved inp past what it converted, so the next
    // round goes on from there.
    if (errno == E2BIG) continue;
    // A byte with no character, or a character cut off at the end: one
    // replacement, and go on after that byte.
    AppendCodePoint(out, kReplacement);
    // Stepping over a byte by hand guarantees progress, as iconv leaves inp on the byte it
    // refused.
    ++inp;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

int32_t TextEncodingFromCodePage(int32_t codePage) {
  if (codePage == 10000) return kTextEncodingMacRoman;
  // Rows without a code page hold 0, so letting 0 through would match the first of them.
  if (codePage <= 0) return -1;
  for (const EncodingInfo& e : kEncodings)
    if (e.codePage == codePage) return e.code;
  return -1;
}

std::string TextEncodingName(int32_t code) {
  if (code <= 0) return "MACINTOSH";
  const EncodingInfo* e = Find(code);
  return e ? e->name : "";
}

bool TextEncodingIsMultiByte(int32_t code) {
  const EncodingInfo* e = Find(code);
  // The two Unicode codes are named because their rows have Lead::None. Without that they would be
  // converted byte by byte through a ByteTable, which cannot join the bytes of one character.
  return e && (e->lead != Lead::None || e->code == 0x0100 || e->code == 0x08000100);
}

bool TextEncodingIsLeadByte(int32_t code, uint8_t b) {
  const EncodingInfo* e = Find(code);
  if (!e) return false;
  switch (e->lead) {
    // The gap from 0xA0 to 0xDF is left out because Shift JIS keeps its one-byte katakana there.
    case Lead::ShiftJIS: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case Lead::Johab: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    case Lead::HighHalf: return b >= 0x81 && b <= 0xFE;
    case Lead::None: return false;
  }
  return false;
}

void AppendTextAsUTF8(std::string& out, std::string_view bytes, int32_t code) {
  // This test must precede Find, which knows no Mac Roman. Byte 0x80 takes entry 0, U+00C4, and is
  // written as 0xC3 0x84.
  if (code <= 0) {
    for (unsigned char b : bytes) {
      if (b < 0x80)
        out.push_back(static_cast<char>(b));
      else
        AppendCodePoint(out, kMacRoman[b - 0x80]);
    }
    return;
  }
  const EncodingInfo* e = Find(code);
  if (!e) {
    for (unsigned char b : bytes) AppendCodePoint(out, b);
    return;
  }
  if (!TextEncodingIsMultiByte(code)) {
    const ByteTable& table = SingleByteTable(*e);
    for (unsigned char b : bytes) out += table[b];
    return;
  }
  iconv_t cd = Converter(*e);
  if (reinterpret_cast<intptr_t>(cd) == -1) {
    for (unsigned char b : bytes) AppendCodePoint(out, b);
    return;
  }
  AppendMultiByte(out, bytes, cd);
}

std::string TextToUTF8(std::string_view bytes, int32_t code) {
  std::string out;
  out.reserve(bytes.size());
  AppendTextAsUTF8(out, bytes, code);
  return out;
}

std::string CodePageToUTF8(std::string_view bytes, int32_t codePage) {
  int32_t code = TextEncodingFromCodePage(codePage);
  // The -1 for an unknown page has to be replaced here, since AppendTextAsUTF8 would read it as
  // Mac Roman. Page 10000 gives 0, which is not negative and so stays Mac Roman.
  return TextToUTF8(bytes, code < 0 ? 0x0201 : code);
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  // Done before the length is chosen, so the replacement is encoded like any other code point and
  // the four-byte form never sees a value too large for it.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC, for example, splits into 0x2, 0x02 and 0x2C, giving 0xE2 0x82 0xAC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string CodePointToUTF8(uint32_t cp) {
  std::string out;
  AppendCodePoint(out, cp);
  return out;
}

}  // namespace fw

/*
 * Converts between Base64 text and the raw bytes in data. putDataBase64 replaces data with what it
 * decodes through Sextet, while getDataBase64 passes data through Encode and then cuts the single
 * long string into lines. Only the bytes are kept, so the line layout of the text read is not
 * restored.
 */
#include "library/plistBase64dataEntry.h"

#include <algorithm>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes left over still give four characters: the single byte "M" (77) becomes
  // sextets 19 and 16, so "TQ==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

void plistBase64dataEntry::putDataBase64(const std::string& text) {
  data.clear();
  data.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    // Padding ends the data; anything else outside the alphabet is layout.
    if (c == '=') break;
    const int v = Sextet(c);
    if (v < 0) continue;
    // Old bits may run off the top, since held never passes 12 and the mask below drops bits
    // already written. Bits short of a byte at the end are discarded.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      data += static_cast<char>((bits >> held) & 0xFF);
    }
  }
}

std::string plistBase64dataEntry::getDataBase64() const { return getDataBase64(76, 0); }

std::string plistBase64dataEntry::getDataBase64(int width, int tabs) const {
  const std::string encoded = Encode(data);
  // A width of 0 would keep the loop below from advancing, and a negative tabs would turn into a
  // huge size.
  const size_t w = static_cast<size_t>(std::max(width, 1));
  const std::string separator = "\n" + std::string(static_cast<size_t>(std::max(tabs, 0)), '\t');
  std::string out;
  out.reserve(encoded.size() + encoded.size() / w * separator.size());
  for (size_t at = 0; at < encoded.size(); at += w) {
    if (at > 0) out += separator;
    out.append(encoded, at, w);
  }
  return out;
}

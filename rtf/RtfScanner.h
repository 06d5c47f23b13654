#pragma once
// The lexical side of the RTF reader: control words with their parameters,
// control symbols, hexadecimal escapes, labels up to their ";", and whole
// groups passed over. It reads a BinaryStream in blocks and serves the
// reader one byte at a time from its own buffer; the stream's position is
// brought up to date by Sync() and when the scanner goes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/CaseBlind.h"

namespace fw {
class BinaryStream;
}

namespace rtf_scan {

// Whether any of eight bytes ends a run of text: a byte of 128 or above, or
// one of "\", "{", "}", a line end or byte 3 (looked for all eight at a time).
inline bool AnyTextEnd(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto hasZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  return (w & kHighs) != 0 || hasZero(w ^ (kOnes * '\\')) || hasZero(w ^ (kOnes * '{')) ||
         hasZero(w ^ (kOnes * '}')) || hasZero(w ^ (kOnes * '\r')) || hasZero(w ^ (kOnes * '\n')) ||
         hasZero(w ^ (kOnes * 3));
}

// Letters and numeric characters (digits and "-") of control words, as a
// table the word loops ask of every byte.
struct CharClasses {
  enum : uint8_t { kLetter = 1, kNumeric = 2 };
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 32] = kLetter;
    for (int c = '0'; c <= '9'; ++c) of[c] = kNumeric;
    of[static_cast<unsigned char>('-')] = kNumeric;
  }
};
inline constexpr CharClasses kClasses;
inline bool IsLetter(char c) { return kClasses.of[static_cast<unsigned char>(c)] & CharClasses::kLetter; }
inline bool IsNumeric(char c) { return kClasses.of[static_cast<unsigned char>(c)] & CharClasses::kNumeric; }

// The bytes that end a run of text.
inline bool IsTextEnd(unsigned char c) {
  return c >= 0x80 || c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || c == 3;
}

}  // namespace rtf_scan

class RtfScanner {
 public:
  // Reads stream from its current position.
  explicit RtfScanner(fw::BinaryStream& stream);
  ~RtfScanner();
  RtfScanner(const RtfScanner&) = delete;
  RtfScanner& operator=(const RtfScanner&) = delete;

  bool EndOfFile() {
    return pos_ >= buf_.size() && !Refill();
  }
  // The next byte; -1 at the end.
  int ReadByte() {
    if (pos_ >= buf_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  // The next byte without taking it; -1 at the end.
  int PeekByte() {
    if (pos_ >= buf_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // Steps back over the byte just read.
  void StepBack();
  // Moves on by count bytes (never back, never past the end).
  void Skip(int64_t count);
  int64_t Position() const { return bufStart_ + static_cast<int64_t>(pos_); }
  int64_t Length() const { return length_; }
  // The bytes from here up to (not including) the first byte that needs the
  // reader's attention: "\", "{", "}", a line end, byte 3, or one of 128 and
  // above. Taken from the buffer; empty when the next byte is such a byte.
  std::string_view TakeText() {
    if (pos_ >= buf_.size() && !Refill()) return {};
    const char* begin = buf_.data() + pos_;
    if (rtf_scan::IsTextEnd(static_cast<unsigned char>(*begin))) return {};
    const char* end = buf_.data() + buf_.size();
    const char* p = TextEnd(begin, end);
    pos_ += static_cast<size_t>(p - begin);
    return std::string_view(begin, static_cast<size_t>(p - begin));
  }
  // Puts the stream at the scanner's position.
  void Sync();
  // After a "\" just read: the control words that stand one after another
  // from it (each a "\", its letters, its number and the blank that ends
  // it), the first "\" included, as they are in the buffer, of at most
  // kMaxRun bytes. A word "u" ends the run: what follows it is its fallback.
  // Empty when no letter follows the "\" or the buffer does not hold a whole
  // word there.
  std::string_view WordRun() const;
  static constexpr size_t kMaxRun = 64;
  // Moves on by n bytes of the buffer (no more than it has left).
  void Advance(size_t n) { pos_ += n; }
  // Back to a position of the buffer read since the last "\" (for a run
  // read a second time, word by word).
  void Rewind(int64_t position) { pos_ = static_cast<size_t>(position - bufStart_); }

  // One control after a "\": the command text ("'" for a hex escape, the
  // character of a control symbol, or the letters of a word) and its
  // parameter (untouched for a symbol; 1 for a word without a number).
  // Numbers saturate at the 32-bit limits.
  void RtfParseCommand(std::string& command, int32_t& parameter);
  // A control word's letters in lower case, packed in order into sixteen
  // bytes and zero-filled: what the reader's word table is keyed by. A symbol,
  // an escape, a word with anything but letters or one of more than sixteen
  // letters has the empty key.
  struct WordKey {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const WordKey&) const = default;
  };
  static WordKey KeyOf(std::string_view word);
  // RtfParseCommand with the command as a view, into the buffer or a
  // scratch text of the scanner's: good until the next read.
  std::string_view ScanCommand(int32_t& parameter);
  // The same with the word's key, which a word whole in the buffer gets
  // straight from its bytes, sixteen at a time.
  std::string_view ScanCommand(int32_t& parameter, WordKey& key) {
    if (buf_.size() - pos_ >= kWordWindow) {
      std::string_view word;
      if (WordInBuffer(word, parameter, key)) return word;
    }
    const std::string_view command = ScanCommand(parameter);
    key = KeyOf(command);
    return command;
  }
  // The text up to ";" (taken) or up to "\", "{" or "}" (left to read).
  std::string RtfParseLabel();
  // Passes over the rest of a group whose "{" has been read, its closing
  // brace included; escaped braces and \bin data do not count.
  void RtfIgnoreGroup();

  // Whether a control word is keyword (lower case), letter case ignored.
  static bool RtfSameWord(const std::string& word, const char* keyword) { return fw::SameCaseBlind(word, keyword); }
  static bool RtfIsAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool RtfIsNumeric(int c) { return (c >= '0' && c <= '9') || c == '-'; }
  // Upper-case hexadecimal, at least two digits ("05", "FF", "100").
  static std::string Hex2(int32_t value);

  // Longest control word kept; longer words keep their first letters and
  // match no keyword.
  static constexpr size_t kMaxWord = 64;

 private:
  bool Refill();
  // Where the run of text that starts at begin ends (end at the latest).
  static const char* TextEnd(const char* begin, const char* end);
  // RtfParseCommand for a word whose first letter has just been read, when
  // the word, its number and its delimiter are all in the buffer.
  bool TakeWordFromBuffer(std::string_view& command, int32_t& parameter);
  // A word of up to fourteen letters with a number of up to fourteen
  // characters and its delimiter, all within kWordWindow bytes.
  static constexpr size_t kWordWindow = 32;
  bool WordInBuffer(std::string_view& command, int32_t& parameter, WordKey& key);
  // The key of n (at most fifteen) letters, sixteen bytes being there to read.
  static WordKey KeyOfLetters(const char* letters, size_t n);
  std::string scratch_;

  fw::BinaryStream& stream_;
  std::string buf_;
  size_t pos_ = 0;
  int64_t bufStart_ = 0;  // stream offset of buf_[0]
  int64_t length_ = 0;
};

[[gnu::always_inline]] inline const char* RtfScanner::TextEnd(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the ones to stop at, marked and counted off.
  const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), etx = _mm_set1_epi8(3);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, open)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, cr))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, etx)), v));  // v: the high bit
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (uint64_t w; end - p >= 8; p += 8) {
    std::memcpy(&w, p, 8);
    if (rtf_scan::AnyTextEnd(w)) break;
  }
  while (p < end && !rtf_scan::IsTextEnd(static_cast<unsigned char>(*p))) ++p;
  return p;
}

inline bool RtfScanner::WordInBuffer(std::string_view& command, int32_t& parameter, WordKey& key) {
  const char* begin = buf_.data() + pos_;
  // Letters (fewer than fifteen), then numeric characters (fewer than
  // fifteen), then the delimiter: all in the window.
  const char* p = begin;
  const char* letters = begin + 15;
  while (p < letters && RtfIsAlpha(static_cast<unsigned char>(*p))) ++p;
  const size_t n = static_cast<size_t>(p - begin);
  if (n == 0 || p == letters) return false;
  const char* number = p;
  const char* limit = p + 15;
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  int64_t value = 0;  // fifteen digits at most: no overflow
  while (p < limit && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  const char* digitsEnd = p;
  // A later minus ends the number; what follows it is read over.
  while (p < limit && RtfIsNumeric(static_cast<unsigned char>(*p))) ++p;
  if (p == limit) return false;
  if (p == number) {
    parameter = 1;
  } else if (digitsEnd == digits) {
    parameter = 0;
  } else {
    if (negative) value = -value;
    constexpr int64_t kMin = -2147483648LL, kMax = 2147483647LL;
    parameter = static_cast<int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
  }
  // The delimiter: a blank is swallowed, anything else is read next.
  pos_ = static_cast<size_t>(p - buf_.data()) + (*p == ' ' ? 1 : 0);
  command = std::string_view(begin, n);
  key = KeyOfLetters(begin, n);
  return true;
}

inline std::string_view RtfScanner::WordRun() const {
  const char* start = buf_.data() + pos_ - 1;
  const size_t left = buf_.size() - pos_;
  if (left == 0 || !rtf_scan::IsLetter(start[1])) return {};
  const char* limit = start + (left > kMaxRun ? kMaxRun : left);
  const char* p = start;  // at a "\" followed by a letter
  for (;;) {
    // No bound needed: the buffer's text ends in a NUL, neither a letter
    // nor a number.
    const char* q = p + 1;
    while (rtf_scan::IsLetter(*q)) ++q;
    const bool unicode = q - p == 2 && (p[1] | 0x20) == 'u';
    while (rtf_scan::IsNumeric(*q)) ++q;
    if (q >= limit) break;  // this word is not whole here
    q += *q == ' ';
    p = q;
    if (unicode || q + 1 >= limit || *q != '\\' || !rtf_scan::IsLetter(q[1])) break;
  }
  return std::string_view(start, static_cast<size_t>(p - start));
}

inline RtfScanner::WordKey RtfScanner::KeyOfLetters(const char* letters, size_t n) {
  WordKey key;
#if defined(__SSE2__)
  const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters)), _mm_set1_epi8(0x20));
  const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i kept = _mm_and_si128(v, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)), places));
  key.low = static_cast<uint64_t>(_mm_cvtsi128_si64(kept));
  key.high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(kept, kept)));
#else
  unsigned char bytes[16] = {};
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(letters[i] | 0x20);
  std::memcpy(&key.low, bytes, 8);
  std::memcpy(&key.high, bytes + 8, 8);
#endif
  return key;
}

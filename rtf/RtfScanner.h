#pragma once
// The lexical side of the RTF reader: control words with their parameters,
// control symbols, hexadecimal escapes, labels up to their ";", and whole
// groups passed over. It reads a BinaryStream in blocks and serves the
// reader one byte at a time from its own buffer; the stream's position is
// brought up to date by Sync() and when the scanner goes.
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {
class BinaryStream;
}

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
  std::string_view TakeText();
  // Puts the stream at the scanner's position.
  void Sync();

  // One control after a "\": the command text ("'" for a hex escape, the
  // character of a control symbol, or the letters of a word) and its
  // parameter (untouched for a symbol; 1 for a word without a number).
  // Numbers saturate at the 32-bit limits.
  void RtfParseCommand(std::string& command, int32_t& parameter);
  // RtfParseCommand with the command as a view, into the buffer or a
  // scratch text of the scanner's: good until the next read.
  std::string_view ScanCommand(int32_t& parameter);
  // The text up to ";" (taken) or up to "\", "{" or "}" (left to read).
  std::string RtfParseLabel();
  // Passes over the rest of a group whose "{" has been read, its closing
  // brace included; escaped braces and \bin data do not count.
  void RtfIgnoreGroup();

  // Whether a control word is keyword (lower case), letter case ignored.
  static bool RtfSameWord(const std::string& word, const char* keyword) {
    size_t n = std::char_traits<char>::length(keyword);
    if (word.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = word[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != keyword[i]) return false;
    }
    return true;
  }
  static bool RtfIsAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool RtfIsNumeric(int c) { return (c >= '0' && c <= '9') || c == '-'; }
  // Upper-case hexadecimal, at least two digits ("05", "FF", "100").
  static std::string Hex2(int32_t value);

  // Longest control word kept; longer words keep their first letters and
  // match no keyword.
  static constexpr size_t kMaxWord = 64;

 private:
  bool Refill();
  // RtfParseCommand for a word whose first letter has just been read, when
  // the word, its number and its delimiter are all in the buffer.
  bool TakeWordFromBuffer(std::string_view& command, int32_t& parameter);
  std::string scratch_;

  fw::BinaryStream& stream_;
  std::string buf_;
  size_t pos_ = 0;
  int64_t bufStart_ = 0;  // stream offset of buf_[0]
  int64_t length_ = 0;
};

/*
 * Cuts a stream into the pieces an RTF reader needs: control words with their numbers, hex
 * escapes, table labels and whole groups to pass over. Bytes come through a block buffer, and the
 * read position is the buffer's start in the stream plus an index into it, so stepping back or
 * skipping need not touch the stream until the next refill. Control words have a quick path that
 * works inside the buffer and a byte-by-byte path for words that reach its end; both must give the
 * same results. The stream itself runs ahead of the scanner until Sync or the destructor sets it
 * to the first unread byte.
 */
#include "rtf/RtfScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/BinaryStream.h"
#include "framework/core/CaseBlind.h"
#include "framework/core/Thread.h"

namespace {

constexpr int64_t kBlock = 64 * 1024;

// Gives -1 for anything that isn't a hex digit, the negative end-of-input value included, so
// callers can pass on what ReadByte returned unchecked.
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RtfScanner::RtfScanner(fw::BinaryStream& stream) : stream_(stream) {
  bufStart_ = std::max<int64_t>(0, stream.Position());
  length_ = stream.Length();
}

RtfScanner::~RtfScanner() { Sync(); }

void RtfScanner::Sync() { stream_.SetPosition(Position()); }

// Loads the block at the current position. It seeks first because StepBack and Skip move bufStart_
// without moving the stream. Replacing buf_ ends the life of views into the old block.
bool RtfScanner::Refill() {
  int64_t next = Position();
  if (next >= length_) return false;
  stream_.SetPosition(next);
  std::string block = stream_.Read(std::min(kBlock, length_ - next));
  if (block.empty()) {
    // The file got shorter under us: that is the end.
    length_ = next;
    return false;
  }
  bufStart_ = next;
  buf_ = std::move(block);
  pos_ = 0;
  return true;
}

void RtfScanner::StepBack() {
  if (pos_ > 0) {
    --pos_;
  } else if (bufStart_ > 0) {
    // The byte before the buffer is no longer held, so the buffer is emptied and the next read
    // fetches a block from one byte earlier.
    bufStart_ -= 1;
    buf_.clear();
  }
}

void RtfScanner::Skip(int64_t count) {
  if (count <= 0) return;
  // Capping count at length_ before adding keeps a huge count from overflowing the sum.
  int64_t target = std::min(length_, Position() + std::min(count, length_));
  if (target - bufStart_ <= static_cast<int64_t>(buf_.size())) {
    pos_ = static_cast<size_t>(target - bufStart_);
  } else {
    bufStart_ = target;
    buf_.clear();
    pos_ = 0;
  }
}

void RtfScanner::RtfParseCommand(std::string& command, int32_t& parameter) {
  command.clear();
  int c = ReadByte();
  if (c < 0) {
    parameter = 1;
    return;
  }
  // Both bytes after the quote are consumed whether or not they are hex: "e9" gives 14 * 16 + 9 =
  // 233, "4g" gives 4, and a bad first digit gives 0.
  if (c == '\'') {
    int v = 0;
    int hi = ReadByte();
    int lo = hi < 0 ? -1 : ReadByte();
    int h = HexValue(hi);
    if (h >= 0) {
      v = h;
      int l = HexValue(lo);
      if (l >= 0) v = h * 16 + l;
    }
    command.assign(1, '\'');
    parameter = v;
    return;
  }
  // A symbol leaves parameter as the caller had it.
  if (!RtfIsAlpha(c)) {
    command.assign(1, static_cast<char>(c));
    return;
  }
  // A word whose delimiter is in the buffer is taken from it at once.
  if (std::string_view word; TakeWordFromBuffer(word, parameter)) {
    command.assign(word);
    return;
  }
  int pending = c;
  while (pending >= 0 && RtfIsAlpha(pending)) {
    // Letters beyond kMaxWord are read but dropped, so the number after an overlong word is still
    // found.
    if (command.size() < kMaxWord) command.push_back(static_cast<char>(pending));
    pending = ReadByte();
  }
  // The number: its leading sign and digits count, the rest is read over.
  bool any = false, negative = false, inNumber = true, sawDigit = false;
  int64_t value = 0;
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  while (pending >= 0 && RtfIsNumeric(pending)) {
    if (inNumber) {
      if (pending == '-') {
        if (!any) negative = true;
        else inNumber = false;
      } else {
        sawDigit = true;
        // Capping at 2^31 keeps long digit strings from overflowing, yet still lets -2147483648
        // through; a positive 2^31 is clamped to 2147483647 below.
        value = std::min(kLimit, value * 10 + (pending - '0'));
      }
    }
    any = true;
    pending = ReadByte();
  }
  if (!any) {
    parameter = 1;
  } else if (!sawDigit) {
    parameter = 0;
  } else {
    if (negative) value = -value;
    parameter = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                         std::numeric_limits<int32_t>::max()));
  }
  // The delimiter: a blank is swallowed, anything else is read again.
  if (pending >= 0 && pending != ' ') StepBack();
}

// The view returned points into buf_ or scratch_, so it must be used before the scanner reads on.
std::string_view RtfScanner::ScanCommand(int32_t& parameter) {
  if (buf_.size() - pos_ >= 3) {
    const char* at = buf_.data() + pos_;
    const unsigned char c = static_cast<unsigned char>(*at);
    if (RtfIsAlpha(c)) {
      ++pos_;
      if (std::string_view word; TakeWordFromBuffer(word, parameter)) return word;
      // The word reaches the buffer's end, so its first letter is put back for RtfParseCommand to
      // read again.
      --pos_;
    } else if (c == '\'') {
      // A hex escape: its two digits (or what of them is hex).
      const int h = HexValue(static_cast<unsigned char>(at[1]));
      const int l = HexValue(static_cast<unsigned char>(at[2]));
      parameter = h < 0 ? 0 : l < 0 ? h : h * 16 + l;
      pos_ += 3;
      return std::string_view(at, 1);
    } else {
      // A symbol: itself, nothing swallowed after it.
      ++pos_;
      return std::string_view(at, 1);
    }
  }
  RtfParseCommand(scratch_, parameter);
  return scratch_;
}

// Packs a word of up to 16 letters, zero-padded, into two integers, so words compare without
// regard to case: "Par" and "par" give the same key. Empty, longer or non-alphabetic words give
// the default key.
RtfScanner::WordKey RtfScanner::KeyOf(std::string_view word) {
  WordKey key;
  if (word.empty() || word.size() > 16) return key;
  unsigned char bytes[16] = {};
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (!RtfIsAlpha(c)) return WordKey{};
    bytes[i] = static_cast<unsigned char>(c | 0x20);
  }
  std::memcpy(&key.low, bytes, 8);
  std::memcpy(&key.high, bytes + 8, 8);
  return key;
}

bool RtfScanner::TakeWordFromBuffer(std::string_view& command, int32_t& parameter) {
  const char* begin = buf_.data() + pos_ - 1;  // the first letter, just read
  const char* end = buf_.data() + buf_.size();
  const char* letters = begin + 1;
  while (letters < end && RtfIsAlpha(static_cast<unsigned char>(*letters))) ++letters;
  const char* number = letters;
  while (number < end && RtfIsNumeric(static_cast<unsigned char>(*number))) ++number;
  // The delimiter isn't in the buffer, so the word or number may go on in the next block. pos_ is
  // still unchanged here, which lets the caller take the slow path.
  if (number >= end) return false;
  command = std::string_view(begin, std::min<size_t>(static_cast<size_t>(letters - begin), kMaxWord));
  if (number == letters) {
    parameter = 1;
  } else {
    // The leading sign and digits count; a later minus ends the number.
    const char* p = letters;
    const bool negative = *p == '-';
    if (negative) ++p;
    constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    const char* digits = p;
    // Stops at a later minus: "12-3" gives 12, and "--5" has no digits before the second minus and
    // gives 0. The position still moves past the whole run.
    for (; p < number && *p != '-'; ++p) value = std::min(kLimit, value * 10 + (*p - '0'));
    if (p == digits) {
      parameter = 0;
    } else {
      if (negative) value = -value;
      parameter = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
    }
  }
  // The delimiter: a blank is swallowed, anything else is read next.
  pos_ = static_cast<size_t>(number - buf_.data()) + (*number == ' ' ? 1 : 0);
  return true;
}

// Reads up to a ";", which is consumed, or up to a backslash or brace, which is left for the
// caller. At the end of input it returns what it has so far.
std::string RtfScanner::RtfParseLabel() {
  std::string label;
  for (;;) {
    int c = ReadByte();
    if (c < 0) return label;
    if (c == ';') return label;
    if (c == '\\' || c == '{' || c == '}') {
      StepBack();
      return label;
    }
    label.push_back(static_cast<char>(c));
    fw::Thread::YieldPoint();
  }
}

// Expects the group's "{" to have been read already, hence the starting depth of 1, and consumes
// the matching "}". Input that ends early ends the skip too.
void RtfScanner::RtfIgnoreGroup() {
  int64_t depth = 1;
  std::string command;
  int32_t parameter = 0;
  while (depth > 0) {
    // Runs of ordinary bytes are passed over straight from the buffer.
    if (pos_ >= buf_.size() && !Refill()) return;
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
#if defined(__SSE2__)
    // Sixteen at a time: a picture's data runs to many thousand bytes.
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const int hit = _mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)), _mm_cmpeq_epi8(v, backslash)));
      if (hit != 0) {
        // Bit i of the mask stands for byte i, so the count of trailing zeros is the offset of the
        // first match: a mask of 8 moves p on by 3. The plain loop below then stops at once; it
        // also handles a tail shorter than 16 bytes.
        p += __builtin_ctz(static_cast<unsigned>(hit));
        break;
      }
    }
#endif
    while (p < end && *p != '{' && *p != '}' && *p != '\\') ++p;
    pos_ = static_cast<size_t>(p - buf_.data());
    int c = ReadByte();
    if (c < 0) return;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (c == '\\') {
      // Parsing the command consumes escaped braces such as "\{", which must not change the depth.
      RtfParseCommand(command, parameter);
      // Binary data may hold brace bytes, so it is jumped by its count. The blank after the number
      // is already swallowed, so the jump starts at the first data byte.
      if (fw::SameCaseBlind(command, "bin")) Skip(parameter);
    }
    fw::Thread::YieldPoint();
  }
}

// Upper-case hex with at least two digits: 10 gives "0A" and 300 gives "12C". Going through
// unsigned makes the shift reach zero for negative values as well, so -1 gives "FFFFFFFF".
std::string RtfScanner::Hex2(int32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  uint32_t v = static_cast<uint32_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (out.size() < 2) out.insert(out.begin(), '0');
  return out;
}

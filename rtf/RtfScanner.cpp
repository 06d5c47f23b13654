#include "rtf/RtfScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/BinaryStream.h"
#include "framework/Thread.h"

namespace {

constexpr int64_t kBlock = 64 * 1024;

// The bytes that end a run of plain text, as a table: the text loop asks
// it of every byte.
struct WordEnds {
  bool is[256] = {};
  constexpr WordEnds() {
    for (int c = 0x80; c < 256; ++c) is[c] = true;
    for (unsigned char c : {'\\', '{', '}', '\r', '\n', '\x03'}) is[c] = true;
  }
};
constexpr WordEnds kWordEnds;

bool IsWordEnd(unsigned char c) { return kWordEnds.is[c]; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBin(const std::string& word) {
  return word.size() == 3 && (word[0] | 0x20) == 'b' && (word[1] | 0x20) == 'i' && (word[2] | 0x20) == 'n';
}

}  // namespace

RtfScanner::RtfScanner(fw::BinaryStream& stream) : stream_(stream) {
  bufStart_ = std::max<int64_t>(0, stream.Position());
  length_ = stream.Length();
}

RtfScanner::~RtfScanner() { Sync(); }

void RtfScanner::Sync() { stream_.SetPosition(Position()); }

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
    bufStart_ -= 1;
    buf_.clear();
  }
}

void RtfScanner::Skip(int64_t count) {
  if (count <= 0) return;
  int64_t target = std::min(length_, Position() + std::min(count, length_));
  if (target - bufStart_ <= static_cast<int64_t>(buf_.size())) {
    pos_ = static_cast<size_t>(target - bufStart_);
  } else {
    bufStart_ = target;
    buf_.clear();
    pos_ = 0;
  }
}

std::string_view RtfScanner::TakeText() {
  if (pos_ >= buf_.size() && !Refill()) return {};
  const char* begin = buf_.data() + pos_;
  const char* end = buf_.data() + buf_.size();
  const char* p = begin;
  while (p < end && !IsWordEnd(static_cast<unsigned char>(*p))) ++p;
  pos_ += static_cast<size_t>(p - begin);
  return std::string_view(begin, static_cast<size_t>(p - begin));
}

void RtfScanner::RtfParseCommand(std::string& command, int32_t& parameter) {
  command.clear();
  int c = ReadByte();
  if (c < 0) {
    parameter = 1;
    return;
  }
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
  if (!RtfIsAlpha(c)) {
    command.assign(1, static_cast<char>(c));
    return;
  }
  // Letters.
  int pending = c;
  while (pending >= 0 && RtfIsAlpha(pending)) {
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

void RtfScanner::RtfIgnoreGroup() {
  int64_t depth = 1;
  std::string command;
  int32_t parameter = 0;
  while (depth > 0) {
    // Runs of ordinary bytes are passed over straight from the buffer.
    if (pos_ >= buf_.size() && !Refill()) return;
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    while (p < end && *p != '{' && *p != '}' && *p != '\\') ++p;
    pos_ = static_cast<size_t>(p - buf_.data());
    int c = ReadByte();
    if (c < 0) return;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (c == '\\') {
      RtfParseCommand(command, parameter);
      if (IsBin(command)) Skip(parameter);
    }
    fw::Thread::YieldPoint();
  }
}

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

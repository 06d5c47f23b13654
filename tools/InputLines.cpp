/*
 * Collects input in pending_ and gives out one line per Next call, so a caller adds a block and
 * then calls Next until it returns false.
 */
#include "tools/InputLines.h"

void InputLines::Add(const char* data, size_t size) { pending_.append(data, size); }

bool InputLines::Next(Line& line) {
  const size_t end = pending_.find('\n');
  if (end == std::string::npos) {
    if (pending_.size() > kMaxLine) {
      pending_.clear();
      // Remembered so that the rest of the line, however short, still comes out as tooLong.
      dropping_ = true;
    }
    return false;
  }
  line.tooLong = dropping_ || end > kMaxLine;
  dropping_ = false;
  if (line.tooLong) {
    line.text.clear();
  } else {
    line.text.assign(pending_, 0, end);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  }
  pending_.erase(0, end + 1);
  return true;
}

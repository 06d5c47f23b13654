#include "framework/SplitMBS.h"

#include <cstring>
#include <new>

namespace fw {

bool SplitMBS::Split(std::string text, std::string_view delimiter) {
  try {
    text_ = std::move(text);
    starts_.clear();
    ends_.clear();
    if (text_.empty()) return true;
    const char* base = text_.data();
    const size_t n = text_.size();
    size_t start = 0;
    if (!delimiter.empty()) {
      size_t pos = 0;
      while (pos + delimiter.size() <= n) {
        const void* hit = memmem(base + pos, n - pos, delimiter.data(), delimiter.size());
        if (!hit) break;
        size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base);
        starts_.push_back(start);
        ends_.push_back(at);
        start = at + delimiter.size();
        pos = start;
      }
    }
    starts_.push_back(start);
    ends_.push_back(n);
    return true;
  } catch (const std::bad_alloc&) {
    text_.clear();
    starts_.clear();
    ends_.clear();
    return false;
  }
}

std::string_view SplitMBS::ItemView(int64_t index) const {
  if (index < 1 || index > Count()) return {};
  size_t i = static_cast<size_t>(index - 1);
  return std::string_view(text_).substr(starts_[i], ends_[i] - starts_[i]);
}

}  // namespace fw

/*
 * Cuts a text at a delimiter and hands out the pieces as views, counted from 1. Split keeps the
 * text itself while SplitInPlace only looks at the caller's; both then run Cut, which records each
 * piece as a pair of offsets in starts_ and ends_. Whenever owns_ is true, text_ must view this
 * object's own owned_, so copying and moving set it anew.
 */
#include "framework/SplitMBS.h"

#include <cstring>
#include <new>

namespace fw {

SplitMBS::SplitMBS(const SplitMBS& other)
    : owned_(other.owned_), owns_(other.owns_), text_(other.text_), starts_(other.starts_), ends_(other.ends_) {
  // The copied view still points into other's string and would dangle once other is gone.
  if (owns_) text_ = owned_;
}

SplitMBS::SplitMBS(SplitMBS&& other) noexcept
    : owned_(std::move(other.owned_)),
      owns_(other.owns_),
      text_(other.text_),
      starts_(std::move(other.starts_)),
      ends_(std::move(other.ends_)) {
  // A short text lives inside the string object itself, so the view follows the move.
  if (owns_) text_ = owned_;
  other.owns_ = false;
  other.text_ = {};
}

SplitMBS& SplitMBS::operator=(const SplitMBS& other) {
  // The copy is finished before anything here changes, so running out of memory leaves this object
  // as it was.
  if (this != &other) *this = SplitMBS(other);
  return *this;
}

SplitMBS& SplitMBS::operator=(SplitMBS&& other) noexcept {
  if (this == &other) return *this;
  owned_ = std::move(other.owned_);
  owns_ = other.owns_;
  text_ = owns_ ? std::string_view(owned_) : other.text_;
  starts_ = std::move(other.starts_);
  ends_ = std::move(other.ends_);
  other.owns_ = false;
  other.text_ = {};
  return *this;
}

bool SplitMBS::Split(std::string text, std::string_view delimiter) {
  owned_ = std::move(text);
  owns_ = true;
  text_ = owned_;
  return Cut(delimiter);
}

// Nothing is copied: the caller's text must stay alive and unchanged as long as items are read.
bool SplitMBS::SplitInPlace(std::string_view text, std::string_view delimiter) {
  owned_.clear();
  owned_.shrink_to_fit();
  owns_ = false;
  text_ = text;
  return Cut(delimiter);
}

bool SplitMBS::Cut(std::string_view delimiter) {
  try {
    starts_.clear();
    ends_.clear();
    // An empty text has no items at all, not one empty item.
    if (text_.empty()) return true;
    const size_t n = text_.size();
    size_t start = 0;
    if (!delimiter.empty()) {
      for (size_t at = Find(text_, delimiter, 0); at != std::string_view::npos; at = Find(text_, delimiter, start)) {
        starts_.push_back(start);
        ends_.push_back(at);
        start = at + delimiter.size();
      }
    }
    // The rest after the last delimiter is an item even when empty: "a,b," cut at "," gives starts
    // 0, 2, 4 and ends 1, 3, 4. With an empty delimiter this is the whole text.
    starts_.push_back(start);
    ends_.push_back(n);
    return true;
  } catch (const std::bad_alloc&) {
    // A failed push_back may leave starts_ one longer than ends_, so everything is dropped.
    owned_.clear();
    owns_ = false;
    text_ = {};
    starts_.clear();
    ends_.clear();
    return false;
  }
}

size_t SplitMBS::Find(std::string_view text, std::string_view delimiter, size_t from) {
  const size_t m = delimiter.size();
  // Testing from first keeps the subtraction from wrapping below zero.
  if (m == 0 || from > text.size() || m > text.size() - from) return std::string_view::npos;
  // memchr runs through the text many bytes at a time; a candidate first byte
  // is then compared whole. Device tags are four bytes, so this stays linear.
  const char* base = text.data();
  const char* p = base + from;
  // The last place where the delimiter still fits, so memcmp never reads past the end: 5 bytes of
  // text and a delimiter of 2 give offset 3.
  const char* last = base + (text.size() - m);
  while (p <= last) {
    const void* hit = std::memchr(p, static_cast<unsigned char>(delimiter[0]), static_cast<size_t>(last - p) + 1);
    if (!hit) return std::string_view::npos;
    const char* c = static_cast<const char*>(hit);
    if (std::memcmp(c + 1, delimiter.data() + 1, m - 1) == 0) return static_cast<size_t>(c - base);
    // Only one byte on, as matches may overlap a failed try: "aab" in "aaab" fails at 0 and is
    // found at 1.
    p = c + 1;
  }
  return std::string_view::npos;
}

std::string_view SplitMBS::ItemView(int64_t index) const {
  if (index < 1 || index > Count()) return {};
  size_t i = static_cast<size_t>(index - 1);
  return text_.substr(starts_[i], ends_[i] - starts_[i]);
}

}  // namespace fw

#pragma once
// Cuts a byte string at every byte-exact occurrence of a delimiter, left to
// right, resuming after each match. Item(1) is the bytes before the first
// occurrence, Item(k) the bytes after the (k - 1)-th one up to the next one
// or the end. Count() is the number of occurrences plus one (0 for an empty
// text); an index outside 1..Count() gives the empty string.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class SplitMBS {
 public:
  SplitMBS() = default;
  SplitMBS(const SplitMBS& other);
  SplitMBS(SplitMBS&& other) noexcept;
  SplitMBS& operator=(const SplitMBS& other);
  SplitMBS& operator=(SplitMBS&& other) noexcept;

  // The splitter keeps its own copy of text; false only when memory runs out.
  bool Split(std::string text, std::string_view delimiter);
  // The same over text that the caller keeps alive and unchanged for as long
  // as the items are used (a piece of another splitter, say): no copy is made.
  bool SplitInPlace(std::string_view text, std::string_view delimiter);

  int64_t Count() const { return static_cast<int64_t>(starts_.size()); }
  std::string Item(int64_t index) const { return std::string(ItemView(index)); }
  // The same bytes without a copy; valid until the next Split or the splitter's end.
  std::string_view ItemView(int64_t index) const;

  // Offset of the first byte-exact occurrence of delimiter at or after from,
  // or std::string_view::npos. The search the splitter itself uses.
  static size_t Find(std::string_view text, std::string_view delimiter, size_t from = 0);

 private:
  bool Cut(std::string_view delimiter);

  std::string owned_;
  bool owns_ = false;  // text_ views owned_, else the caller's text
  std::string_view text_;
  std::vector<size_t> starts_;  // first byte of each item
  std::vector<size_t> ends_;    // one past its last byte
};

}  // namespace fw

#pragma once
// Text compared blind to case: the letters A-Z stand for a-z and every other
// byte stands for itself, whatever the locale. Our text is UTF-8, whose
// bytes past ASCII are never letters on their own.
#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

constexpr char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

inline bool StartsWithCaseBlind(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameCaseBlind(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWithCaseBlind(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameCaseBlind(text.substr(text.size() - suffix.size()), suffix);
}

// The text with its case folded: a key under which texts the same but for
// case meet.
inline std::string FoldedCase(std::string text) {
  for (char& c : text) c = FoldCase(c);
  return text;
}

}  // namespace fw

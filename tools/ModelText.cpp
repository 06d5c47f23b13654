/*
 * Cleans a model in order: control bytes and excess length go, then markers, then outer blanks.
 * Blanks come last because cutting a marker can bring new ones to the ends.
 */
#include "tools/ModelText.h"

#include <algorithm>
#include <cctype>

#include "tools/ToolReplies.h"

namespace {

// Without the unsigned cast, a byte from 0x80 up could reach tolower as a negative value, which is
// undefined.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of needle in text ignoring ASCII case, or npos.
size_t FindIgnoringCase(const std::string& text, std::string_view needle) {
  // An empty needle would match without anything to erase, and the loop in Clean would never end.
  if (needle.empty() || needle.size() > text.size()) return std::string::npos;
  auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return Lower(a) == Lower(b); });
  return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

}  // namespace

std::string ModelText::Clean(std::string_view model) {
  std::string text;
  for (char c : model) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) text.push_back(c);
    if (text.size() == kMaxLength) break;
  }
  // A cut asks for another full round, because it can form a marker already searched for. Each cut
  // shortens the text, so the rounds come to an end.
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view marker : ToolReplies::kAll) {
      for (size_t at; (at = FindIgnoringCase(text, marker)) != std::string::npos;) {
        text.erase(at, marker.size());
        cut = true;
      }
    }
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "Unknown";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

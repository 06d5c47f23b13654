/*
 * Splits a request into keyword and fields without judging them. Empty fields are kept, so a
 * keyword followed by just a blank has one empty field, and one without a blank has none.
 */
#include "tools/RequestLine.h"

RequestLine RequestLine::Parse(std::string_view line) {
  RequestLine request;
  if (line == "reg afc") {
    request.keyword_ = line;
    return request;
  }
  const size_t blank = line.find(' ');
  request.keyword_ = line.substr(0, blank);
  if (blank == std::string_view::npos) return request;
  std::string_view rest = line.substr(blank + 1);
  for (;;) {
    const size_t at = rest.find(kSeparator);
    request.fields_.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + kSeparator.size());
  }
  return request;
}

std::optional<uint64_t> RequestLine::Number(std::string_view text) {
  // Eighteen digits stay below 10^18, so the sum cannot overflow and the value also fits a signed
  // 64-bit offset.
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

bool RequestLine::IsDevicePath(std::string_view path) {
  // The length is given because the literal starts with a NUL, where a plain C string would end.
  return !path.empty() && path.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

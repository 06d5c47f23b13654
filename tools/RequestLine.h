#pragma once
// One request line from the program: a keyword, and after one blank the
// fields joined by " ||| ". "reg afc" is a keyword of its own. A field can
// never hold the separator, so a path that contained one arrives as extra
// fields and the request is refused for its field count.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RequestLine {
 public:
  static constexpr std::string_view kSeparator = " ||| ";

  // line without its line end.
  static RequestLine Parse(std::string_view line);

  const std::string& Keyword() const { return keyword_; }
  const std::vector<std::string>& Fields() const { return fields_; }

  // A plain decimal number: 1 to 18 digits, nothing else.
  static std::optional<uint64_t> Number(std::string_view text);
  // A device path as the tools take it: not empty, no NUL, CR or LF.
  static bool IsDevicePath(std::string_view path);

 private:
  std::string keyword_;
  std::vector<std::string> fields_;
};

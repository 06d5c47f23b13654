#pragma once
// Standard input cut into request lines. A line ends at "\n"; one "\r"
// before it is dropped. A line longer than kMaxLine is never kept whole:
// its bytes are dropped up to its end, and it comes out as one refused line.
#include <cstddef>
#include <string>

class InputLines {
 public:
  static constexpr size_t kMaxLine = 64 * 1024;

  struct Line {
    std::string text;
    bool tooLong = false;
  };

  void Add(const char* data, size_t size);
  // The next complete line; false when none is complete yet.
  bool Next(Line& line);

 private:
  std::string pending_;
  bool dropping_ = false;  // inside an over-long line
};

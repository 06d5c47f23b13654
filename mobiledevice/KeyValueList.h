#pragma once
// The key/value pairs an AFC dictionary hands out one at a time.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class KeyValueList {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  explicit KeyValueList(Pairs pairs) : pairs_(std::move(pairs)) {}
  // From a NULL-terminated list of key, value, key, value ... (a trailing
  // key without its value is dropped).
  static Pairs FromList(char** list);

  // The next pair, both null after the last one. The strings stay valid as
  // long as the list does.
  void Next(const char** key, const char** value);

 private:
  Pairs pairs_;
  size_t next_ = 0;
};

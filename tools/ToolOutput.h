#pragma once
// The tools' standard output. Each reply goes out whole in one write(2) with
// its line end, never through a buffer, so the program reads every marker in
// one piece. Once the program has stopped reading (EPIPE, SIGPIPE being
// ignored) Broken() tells the tool to end.
#include <string_view>

class ToolOutput {
 public:
  // text and "\n". False when the output is gone.
  static bool Reply(std::string_view text);
  // One "." of progress during a long copy.
  static bool Progress();
  static bool Broken();

 private:
  static bool WriteAll(const char* data, size_t size);
};

#include "tools/ToolOutput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {
std::atomic<bool> broken{false};
}

bool ToolOutput::Reply(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  return WriteAll(line.data(), line.size());
}

bool ToolOutput::Progress() { return WriteAll(".", 1); }

bool ToolOutput::Broken() { return broken.load(); }

bool ToolOutput::WriteAll(const char* data, size_t size) {
  if (broken.load()) return false;
  // A pipe takes up to PIPE_BUF bytes atomically: one call is one piece.
  // The loop only finishes what a signal interrupted.
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      broken.store(true);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

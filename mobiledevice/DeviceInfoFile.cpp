/*
 * Turns the text of a folder's ".device-info" into a map of strings and answers questions about
 * single keys. Read loads the text and hands it to Parse; Get and Flag look into the resulting map
 * and treat an empty value like a missing key. Nothing is cached, so each Read sees the file as it
 * is then.
 */
#include "mobiledevice/DeviceInfoFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

constexpr size_t kMaxBytes = 64 * 1024;

std::string Trim(const std::string& s) {
  // With "\r" in the set, lines that end in CRLF parse like those that end in a plain newline.
  const char* space = " \t\r";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(space);
  return s.substr(first, last - first + 1);
}

}  // namespace

DeviceInfoFile::Facts DeviceInfoFile::Read(const std::string& folder) {
  const std::string path = folder + "/.device-info";
  // O_NONBLOCK: a FIFO planted under that name must not hang us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return Facts();
  std::string text;
  char buffer[4096];
  // A read may deliver less than asked, so this repeats until the end, an error or the limit; what
  // came before an error is still parsed.
  while (text.size() < kMaxBytes) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxBytes - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return Parse(text);
}

DeviceInfoFile::Facts DeviceInfoFile::Parse(const std::string& text) {
  Facts facts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Only the first "=" splits: "Name = a=b" gives key "Name" and value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    if (!key.empty()) facts[key] = Trim(line.substr(eq + 1));
  }
  return facts;
}

std::string DeviceInfoFile::Get(const Facts& facts, const std::string& key, const std::string& fallback) {
  auto it = facts.find(key);
  return it == facts.end() || it->second.empty() ? fallback : it->second;
}

bool DeviceInfoFile::Flag(const Facts& facts, const std::string& key, bool fallback) {
  auto it = facts.find(key);
  if (it == facts.end() || it->second.empty()) return fallback;
  std::string v = it->second;
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !(v == "0" || v == "false" || v == "no");
}

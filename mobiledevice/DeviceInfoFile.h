#pragma once
// The folder device's facts: the small file ".device-info" at the folder's
// root, one "Key=Value" a line (blank lines and lines starting with "#"
// ignored, spaces around key and value trimmed, the last of a repeated key
// wins). A missing or unreadable file gives no facts; only its first 64 KiB
// are read.
#include <map>
#include <string>

class DeviceInfoFile {
 public:
  using Facts = std::map<std::string, std::string>;

  static Facts Read(const std::string& folder);
  static Facts Parse(const std::string& text);
  // facts[key], or fallback when it is missing or empty.
  static std::string Get(const Facts& facts, const std::string& key, const std::string& fallback);
  // "0", "false" and "no" (any case) are false; anything else true.
  static bool Flag(const Facts& facts, const std::string& key, bool fallback);
};

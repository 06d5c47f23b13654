#pragma once
// Byte counts as the user reads them in messages and the device log.
#include <cstdint>
#include <string>

class ByteText {
 public:
  // bytes in decimal units, as file managers show them: "540 bytes", "70.0 KB", "3.2 GB".
  static std::string Size(int64_t bytes);
};

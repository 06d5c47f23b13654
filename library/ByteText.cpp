/*
 * Divides by 1000 until the value drops below 1000 or reaches TB; 3,200,000 gives "3.2 MB", 540
 * gives "540 bytes", negatives count as 0.
 */
#include "library/ByteText.h"

#include <algorithm>
#include <cstdio>

std::string ByteText::Size(int64_t bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double v = static_cast<double>(std::max<int64_t>(bytes, 0));
  int u = 0;
  while (v >= 1000 && u < 4) {
    v /= 1000;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, u == 0 || v >= 100 ? "%.0f %s" : "%.1f %s", v, units[u]);
  return text;
}

#pragma once
// Stands in for the desktop's list of installed fonts while it lives.
#include <string>

#include "rtf/RtfFont.h"

class InstalledFonts {
 public:
  explicit InstalledFonts(bool (*installed)(const std::string& name)) : saved_(RtfFont::FontInstalled) {
    RtfFont::FontInstalled = installed;
  }
  ~InstalledFonts() { RtfFont::FontInstalled = saved_; }
  InstalledFonts(const InstalledFonts&) = delete;
  InstalledFonts& operator=(const InstalledFonts&) = delete;

 private:
  bool (*saved_)(const std::string&);
};

#pragma once
// The bytes of one "data" element of a property list.
#include <string>

class plistBase64dataEntry {
 public:
  // The decoded bytes.
  std::string data;
  // Decodes Base64 text into data; characters outside the alphabet (line
  // breaks, tabs) are skipped.
  void putDataBase64(const std::string& text);
  // data as Base64 in lines of 76 characters, no indentation.
  std::string getDataBase64() const;
  // data as Base64 in lines of width characters (at least 1), each line
  // break followed by tabs tab characters.
  std::string getDataBase64(int width, int tabs) const;
};

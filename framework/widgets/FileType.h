#pragma once
// A file type the program declares: its name, extensions and Mac codes.
#include <string>

namespace fw {

struct FileType {
  std::string Name;
  std::string Extensions;  // without dots, ";" between several
  std::string MacType;
  std::string MacCreator;
};

}  // namespace fw

#pragma once
// Binary property lists ("bplist00") read in process with libplist and
// written out in the XML form, which the XML reader then takes like any
// other list. Nothing is run and no file is written.
// libplist follows the list's references recursively and writes an object
// out again at every place that refers to it, so the list's structure is
// checked first: a damaged or hostile list is refused before libplist sees
// it, and never costs more than the limits given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class BinaryPropertyList {
 public:
  // True when bytes begin with "bplist", the mark of the binary form.
  static bool IsBinary(std::string_view bytes);

  // The XML form of a binary list (UTF-8, with the usual "plist" root).
  // nullopt when bytes are no binary list libplist reads, or when the list
  // nests containers deeper than maxDepth (the top container is at depth 1),
  // refers to itself, or would come to more than maxXmlBytes of XML.
  static std::optional<std::string> ToXml(std::string_view bytes, int maxDepth, int64_t maxXmlBytes);
};

}  // namespace fw

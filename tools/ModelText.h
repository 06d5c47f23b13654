#pragma once
// The device's model as the "Model = " reply may carry it. The model comes
// from the device, so it is cleaned until no marker the program looks for is
// left in it: control characters (CR and LF among them) go, then every
// marker (in any case) is cut out again and again, since a cut can join two
// halves into a new one. At most kMaxLength bytes of the model are kept.
#include <cstddef>
#include <string>
#include <string_view>

class ModelText {
 public:
  static constexpr size_t kMaxLength = 200;

  // The cleaned model, blanks at both ends trimmed; "Unknown" when nothing is left.
  static std::string Clean(std::string_view model);
};

#pragma once
#include <string>

#include "framework/widgets/Control.h"

namespace fw {

// A framed box with a caption at its top edge. Controls put inside it with
// SetParentControl(&box) move and hide with it.
class GroupBox : public Control {
 public:
  GroupBox(Window& parent, int left, int top, int width, int height, const std::string& caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  // Sizes of 0 or less keep the current size.
  void SetTextSize(int pixels);

 private:
  std::string caption_;
};

}  // namespace fw

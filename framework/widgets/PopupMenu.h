#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/widgets/Control.h"

namespace fw {

// A pop-up menu of text rows; ListIndex is the chosen row, -1 for none.
// After the user's choice it gives up the keyboard focus.
class PopupMenu : public Control {
 public:
  PopupMenu(Window& parent, int left, int top, int width, int height);
  void AddRow(const std::string& text);
  void DeleteAllRows();
  int ListCount() const { return static_cast<int>(rows_.size()); }
  std::string List(int row) const;  // "" outside the rows
  int ListIndex() const { return listIndex_; }
  // Fires Change when the index changes; values outside the rows give -1.
  void SetListIndex(int index);
  std::string Text() const { return List(listIndex_); }
  std::function<void()> Change;

 private:
  std::vector<std::string> rows_;
  int listIndex_ = -1;
};

}  // namespace fw

/*
 * Keeps the rows and the chosen index here and mirrors them into a combo box, when there is one.
 * The user's choice and calls from code both end in SetListIndex, which fires Change. Updates
 * pushed to the box run with its signals blocked, so they don't come back as choices.
 */
#include "framework/widgets/PopupMenu.h"

#include <QComboBox>

#include "framework/widgets/GuiBridge_p.h"
#include "framework/paint/PaintBridge_p.h"

namespace fw {

namespace {
QComboBox* ComboOf(Control& c) { return c.impl() ? static_cast<QComboBox*>(c.impl()->widget.data()) : nullptr; }
}  // namespace

PopupMenu::PopupMenu(Window& parent, int left, int top, int width, int height)
    : Control(parent, left, top, width, height) {
  if (auto* box = internal::MakeControlWidget<QComboBox>(parent)) {
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int i) { SetListIndex(i); });
    // A choice made, the menu keeps no keyboard focus, as on the desktop the
    // program was made for: the window's key handling gets the keys again.
    QObject::connect(box, &QComboBox::activated, box, [box](int) {
      if (box->hasFocus()) box->clearFocus();
    });
    internal::PassArrowKeysToWindow(box);
    SetImpl(std::make_unique<Impl>(box));
  }
}

void PopupMenu::AddRow(const std::string& text) {
  rows_.push_back(text);
  if (auto* box = ComboOf(*this)) {
    QSignalBlocker block(box);
    box->addItem(internal::ToQ(text));
    // Qt selects row 0 when the first row enters an empty box; this puts -1 back, so nothing looks
    // chosen.
    box->setCurrentIndex(listIndex_);
  }
}

void PopupMenu::DeleteAllRows() {
  rows_.clear();
  if (auto* box = ComboOf(*this)) {
    QSignalBlocker block(box);
    box->clear();
  }
  // The rows are already gone, so Change fires only if one was chosen.
  SetListIndex(-1);
}

std::string PopupMenu::List(int row) const {
  if (row < 0 || row >= ListCount()) return "";
  return rows_[static_cast<size_t>(row)];
}

void PopupMenu::SetListIndex(int index) {
  // With 3 rows, 3 and -2 both become -1.
  if (index < 0 || index >= ListCount()) index = -1;
  if (auto* box = ComboOf(*this)) {
    QSignalBlocker block(box);
    box->setCurrentIndex(index);
  }
  if (index == listIndex_) return;
  listIndex_ = index;
  auto change = Change;
  if (change) change();
}

}  // namespace fw

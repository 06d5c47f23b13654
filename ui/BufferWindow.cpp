#include "ui/BufferWindow.h"

#include <algorithm>

#include "ui/MainWindow.h"

BufferWindow::BufferWindow() : BufferField(*this, 20, 14, 260, 266) {
  SetTitle("AFC Buffer");
  SetFrame(fw::WindowFrame::Document);
  SetWidth(300);
  SetHeight(300);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(true);
  SetCloseBox(true);
  SetMaximizeButton(false);
  // Grows with the window, keeping its margins.
  BufferField.LockLeft = BufferField.LockTop = BufferField.LockRight = BufferField.LockBottom = true;
  BufferField.SetTextFont("System");
  // The size the field's insertions are drawn in (TextArea::Style), so that
  // text the tools insert and text added whole look alike.
  BufferField.SetTextSize(12);
  BufferField.ReadOnly = false;
  BufferField.SetTakesFocus(true);
  // Opened while the main window opens, at the framework's default place
  // it would lie under it, unseen.
  if (MainWindow::Exists()) {
    const MainWindow& main = MainWindow::Instance();
    const auto [left, top] = PlaceBeside(main.Left(), main.Top(), main.Width(), fw::Window::ScreenAvailableWidth(0));
    SetLeft(left);
    SetTop(top);
  }
}

std::pair<int, int> BufferWindow::PlaceBeside(int mainLeft, int mainTop, int mainWidth, int screenWidth) {
  constexpr int kGap = 10, kWidth = 300;  // kGap leaves room for the frames' borders
  const int beside = mainLeft + mainWidth + kGap;
  if (beside + kWidth <= screenWidth) return {beside, mainTop};
  return {std::max(0, screenWidth - kWidth - kGap), mainTop};
}

BufferWindow& BufferWindow::Instance() { return fw::ImplicitInstance<BufferWindow>::Get(); }
bool BufferWindow::Exists() { return fw::ImplicitInstance<BufferWindow>::Exists(); }

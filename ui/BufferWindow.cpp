#include "ui/BufferWindow.h"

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
}

BufferWindow& BufferWindow::Instance() { return fw::ImplicitInstance<BufferWindow>::Get(); }
bool BufferWindow::Exists() { return fw::ImplicitInstance<BufferWindow>::Exists(); }

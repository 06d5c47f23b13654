#include "ui/ProgressWindow.h"

#include "library/Module1.h"

ProgressWindow::ProgressWindow()
    : CopyStatic(*this, 20, 19, 467, 20, "Idle"),
      ProgressBar1(*this, 20, 46, 467, 18),
      CancelButton(*this, 409, 76, 69, 20, "Cancel"),
      ProgressBar2(*this, 126, 73, 255, 20) {
  // The loader's sheet has the same settings, but this one has no window to
  // hang from and nothing closes it for the user: an ordinary window that
  // its close box closes.
  SetFrame(fw::WindowFrame::Document);
  SetTitle("Progress Status");
  SetWidth(507);
  SetHeight(109);
  SetMinWidth(64);
  SetMinHeight(64);
  SetPlacement(fw::WindowPlacement::MainScreen);
  SetResizeable(true);
  SetCloseBox(true);
  SetMaximizeButton(true);
  for (fw::Control* c : Controls()) c->LockLeft = c->LockTop = c->LockRight = c->LockBottom = false;
  CopyStatic.SetTextFont("System");
  CopyStatic.SetTextSize(12);
  CopyStatic.SetTextColor(fw::RGB(0, 0, 0));
  CopyStatic.SetTextAlign(fw::TextAlign::Left);
  CopyStatic.SetMultiline(false);
  for (fw::ProgressBar* bar : {&ProgressBar1, &ProgressBar2}) {
    bar->SetMaximum(100);
    bar->SetValue(0);
  }
  ProgressBar2.SetVisible(false);
  // Return and Escape do not press it.
  CancelButton.Default = false;
  CancelButton.Cancel = false;
  CancelButton.Action = [this] { CancelButton_Action(); };
}

ProgressWindow& ProgressWindow::Instance() { return fw::ImplicitInstance<ProgressWindow>::Get(); }
bool ProgressWindow::Exists() { return fw::ImplicitInstance<ProgressWindow>::Exists(); }

void ProgressWindow::CancelButton_Action() {
  // The transfer goes on; the loops that check the flag once per item stop.
  Module1::CancelList = true;
}

void ProgressWindow::Event_Open() { Module1::SetupWindowProps(*this); }

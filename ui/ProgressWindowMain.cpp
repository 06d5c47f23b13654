#include "ui/ProgressWindowMain.h"

#include <algorithm>
#include <cstdint>

#include "library/Module1.h"
#include "ui/MainWindow.h"

ProgressWindowMain::ProgressWindowMain()
    : StatusText1(*this, 78, 19, 350, 20, "Idle"),
      ProgressBar1(*this, 76, 46, 353, 18),
      CancelButton(*this, 409, 76, 69, 20, "Cancel"),
      StatusText2(*this, 78, 69, 319, 20, "Idle") {
  SetFrame(fw::WindowFrame::Sheet);
  // The job that shows it closes it: closed by the user it would vanish from under that job.
  SetCloseBox(false);
  SetTitle("Progress Status");
  SetWidth(507);
  SetHeight(109);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(true);
  for (fw::Control* c : {static_cast<fw::Control*>(&StatusText1), static_cast<fw::Control*>(&ProgressBar1),
                         static_cast<fw::Control*>(&CancelButton), static_cast<fw::Control*>(&StatusText2)}) {
    c->LockLeft = c->LockTop = true;
    c->LockRight = c->LockBottom = false;
  }
  StatusText1.SetTextAlign(fw::TextAlign::Left);
  StatusText1.SetTextSize(12);
  StatusText2.SetTextAlign(fw::TextAlign::Left);
  StatusText2.SetTextSize(12);
  ProgressBar1.SetMaximum(100);
  ProgressBar1.SetValue(0);
  // Return and Escape do not press it.
  CancelButton.Default = false;
  CancelButton.Cancel = false;
  CancelButton.Action = [this] { CancelButton_Action(); };
}

ProgressWindowMain& ProgressWindowMain::Instance() { return fw::ImplicitInstance<ProgressWindowMain>::Get(); }

bool ProgressWindowMain::Exists() { return fw::ImplicitInstance<ProgressWindowMain>::Exists(); }

void ProgressWindowMain::ShowWithinMainWindow() { Instance().ShowModalWithin(MainWindow::Instance()); }

void ProgressWindowMain::CancelButton_Action() {
  // The job sees the flag at its next check and its owner closes the sheet.
  Module1::CancelList = true;
}

void ProgressWindowMain::MoveBar(int value) {
  const int maximum = ProgressBar1.Maximum();
  const int64_t width = std::max(1, ProgressBar1.Width());
  auto filled = [&](int v) { return maximum > 0 ? int64_t{std::clamp(v, 0, maximum)} * width / maximum : 0; };
  if (value <= 0 || value >= maximum || filled(value) != filled(ProgressBar1.Value())) ProgressBar1.SetValue(value);
}

void ProgressWindowMain::Event_Open() { Module1::SetupWindowProps(*this); }

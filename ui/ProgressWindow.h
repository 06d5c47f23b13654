#pragma once
// "Progress Status" for one file transfer from an iPhone or iPod touch: a
// transfer that asks for progress moves the second bar; Cancel raises the
// program's stop signal and nothing else. The first use opens the window and
// nothing in the program closes it; the user may.
#include "framework/widgets/Label.h"
#include "framework/widgets/ProgressBar.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"

class ProgressWindow : public fw::Window {
 public:
  ProgressWindow();

  // The implicit instance, made and shown on first use.
  static ProgressWindow& Instance();
  static bool Exists();

  // Controls, in creation (and tab) order. The label and the first bar keep
  // their start values: no transfer writes them.
  fw::Label CopyStatic;
  fw::ProgressBar ProgressBar1;
  fw::PushButton CancelButton;
  fw::ProgressBar ProgressBar2;  // hidden until a file copy shows it

  void CancelButton_Action();

 protected:
  void Event_Open() override;
};

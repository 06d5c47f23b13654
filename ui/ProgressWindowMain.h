#pragma once
// The progress sheet shown within the main window while the loader or the
// copy thread runs: a stage line, a bar, a part line and a Cancel button.
// Its users write the texts and the bar and close it; the button only asks
// the running job to stop.
#include "framework/widgets/Label.h"
#include "framework/widgets/ProgressBar.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"

class ProgressWindowMain : public fw::Window {
 public:
  ProgressWindowMain();

  // The implicit instance; a fresh one after the last was closed.
  static ProgressWindowMain& Instance();
  static bool Exists();

  // Shows the sheet within the main window.
  static void ShowWithinMainWindow();

  // Controls, in creation (and tab) order.
  fw::Label StatusText1;  // stage line
  fw::ProgressBar ProgressBar1;
  fw::PushButton CancelButton;
  fw::Label StatusText2;  // part line

  void CancelButton_Action();

  // Moves the bar to value when that changes what the bar shows (its filled
  // length in pixels), and always at 0 and at the maximum. A loop that steps
  // the bar once per record then costs a redraw per pixel, not per record.
  void MoveBar(int value);

 protected:
  void Event_Open() override;
};

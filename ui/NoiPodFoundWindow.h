#pragma once
// A small modal dialog: no iPod was found, and the next search starts in a
// countdown of ten seconds that Search Again cuts short and Cancel stops.
// Closing it any way but Cancel switches the main window's device search on.
#include <cstdint>
#include <string>

#include "framework/widgets/Label.h"
#include "framework/widgets/PushButton.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"

class NoiPodFoundWindow : public fw::Window {
 public:
  NoiPodFoundWindow();

  // The implicit instance, made, shown and counting from 10 on first use.
  static NoiPodFoundWindow& Instance();
  static bool Exists();
  // The window (made and shown when it is not open) telling why a device
  // that is there shows no photos, in place of its advice on connecting one.
  static void ShowWhy(const std::string& why);

  // Controls, in creation (and tab) order.
  fw::Label StaticText1;
  fw::Label StaticText2;
  fw::PushButton CancelButton;
  fw::PushButton OKButton;
  fw::Timer Timer1;
  fw::Label SearchAgainText;

  void CancelButton_Action();
  void OKButton_Action();
  void Timer1_Action();
  // Switches the main window's device search on and closes the window.
  void CloseNow();

  // Seconds left before the next search.
  int32_t SearchCount = 10;

 protected:
  void Event_Open() override;
  void Event_Close() override;
};

#pragma once
// Tells the user that an iPhone or iPod touch was found but could not be
// paired, and what to do about it: have it trust this computer, unlock it,
// tap "Trust", or pair it again. Shown modally where the pairing fails; OK,
// Return or the close box close it.
#include <string>

#include "device/DeviceWindows.h"
#include "framework/widgets/Canvas.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"

namespace fw {
class Graphics;
}

class iPhonePairingWindow : public fw::Window {
 public:
  iPhonePairingWindow();

  // The implicit instance, made on first use; the caller shows it with ShowModal.
  static iPhonePairingWindow& Instance();
  static bool Exists();

  // The instructions for problem: nine lines, each ended by a carriage
  // return but the last, the second and the fourth empty.
  static std::string Instructions(PairingProblem problem);
  // Shows the instructions for problem (a new window shows those for a
  // device that is not paired).
  void ShowProblem(PairingProblem problem);

  // Controls, in creation (and tab) order.
  fw::Canvas Canvas1;  // the program's icon
  fw::PushButton PushButton1;  // OK
  fw::Label StaticText1;  // the instructions

  void Canvas1_Paint(fw::Graphics& g);
  void PushButton1_Action();

 protected:
  void Event_Open() override;
};

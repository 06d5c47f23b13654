#pragma once
// Tells the user that an iPhone or iPod touch was found but could not be
// paired, and how to have it trust this computer. Shown modally where the
// pairing fails; OK, Return or the close box close it.
#include "framework/Canvas.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/Window.h"

namespace fw {
class Graphics;
}

class iPhonePairingWindow : public fw::Window {
 public:
  iPhonePairingWindow();

  // The implicit instance, made on first use; the caller shows it with ShowModal.
  static iPhonePairingWindow& Instance();
  static bool Exists();

  // Controls, in creation (and tab) order.
  fw::Canvas Canvas1;  // the program's icon
  fw::PushButton PushButton1;  // OK
  fw::Label StaticText1;  // the instructions

  void Canvas1_Paint(fw::Graphics& g);
  void PushButton1_Action();

 protected:
  void Event_Open() override;
};

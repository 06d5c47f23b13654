#pragma once
// The sheet the Eject button shows for an iPhone or iPod touch: there is
// nothing to eject, the user disconnects the device once all operations are
// complete. It shows the program's icon and closes on OK (or Return); it
// does nothing to the device and changes no state of the program. The main
// window shows it with ShowModalWithin and waits until it is closed.
#include "framework/widgets/Canvas.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"

namespace fw {
class Graphics;
}

class iPhoneEjectWindow : public fw::Window {
 public:
  iPhoneEjectWindow();

  // The implicit instance, made on first use and gone once closed.
  static iPhoneEjectWindow& Instance();
  static bool Exists();

  // Controls, in creation order.
  fw::Label StaticText1;    // what to do
  fw::Label StaticText2;    // the heading
  fw::PushButton OKButton;  // closes; Return presses it
  fw::Canvas Canvas1;       // the program's icon, 96 x 96

  void OKButton_Action();
  // The icon scaled into the canvas through its mask; nothing without the art.
  void Canvas1_Paint(fw::Graphics& g);

 protected:
  void Event_Open() override;
};

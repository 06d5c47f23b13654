/*
 * Shows a short notice on ejecting, with the program icon beside it. The constructor sets the
 * layout and binds the canvas's painting and the OK button to methods here; Event_Open makes the
 * last adjustments as the window opens. It only informs: no code here touches a device.
 */
#include "ui/iPhoneEjectWindow.h"

#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "ui/PictureResources.h"

iPhoneEjectWindow::iPhoneEjectWindow()
    : StaticText1(*this, 126, 35, 379, 39,
                  "To eject an iPhone or iPod touch just disconnect the device when all operations are complete."),
      StaticText2(*this, 126, 11, 271, 20, "Ejecting an iPhone or iPod touch"),
      OKButton(*this, 423, 94, 80, 22, "OK"),
      Canvas1(*this, 14, 20, 96, 96) {
  SetTitle("Eject");
  SetFrame(fw::WindowFrame::Sheet);
  SetWidth(523);
  SetHeight(136);
  SetMinWidth(64);
  SetMinHeight(64);
  SetResizeable(false);
  // With no close box, the OK button is the control that closes the sheet.
  SetCloseBox(false);
  SetMaximizeButton(false);
  SetPlacement(fw::WindowPlacement::MainScreen);

  StaticText1.LockLeft = StaticText1.LockRight = true;
  StaticText1.LockTop = StaticText1.LockBottom = false;
  StaticText1.SetTextFont("arial");
  StaticText1.SetTextSize(11);
  StaticText1.SetTextColor(fw::RGB(0, 0, 0));
  StaticText1.SetTextAlign(fw::TextAlign::Left);
  StaticText1.SetMultiline(true);

  StaticText2.LockLeft = StaticText2.LockTop = StaticText2.LockRight = StaticText2.LockBottom = false;
  StaticText2.SetTextFont("arial");
  StaticText2.SetTextSize(14);
  StaticText2.SetBold(true);
  StaticText2.SetTextColor(fw::RGB(0, 0, 0));
  StaticText2.SetTextAlign(fw::TextAlign::Left);
  StaticText2.SetMultiline(false);

  OKButton.LockLeft = OKButton.LockTop = false;
  OKButton.LockRight = OKButton.LockBottom = true;
  OKButton.Default = true;
  OKButton.Cancel = false;
  OKButton.Action = [this] { OKButton_Action(); };

  Canvas1.LockLeft = Canvas1.LockTop = Canvas1.LockRight = Canvas1.LockBottom = false;
  Canvas1.EraseBackground = true;
  Canvas1.SetTakesFocus(false);
  // The canvas holds no picture of its own; the icon is drawn anew at each paint.
  Canvas1.Paint = [this](fw::Graphics& g) { Canvas1_Paint(g); };
}

iPhoneEjectWindow& iPhoneEjectWindow::Instance() { return fw::ImplicitInstance<iPhoneEjectWindow>::Get(); }
bool iPhoneEjectWindow::Exists() { return fw::ImplicitInstance<iPhoneEjectWindow>::Exists(); }

// The constructor gave the button a height of 22. The 20 set here replaces it, and comes after
// SetupWindowProps so that it is the last word on the height.
void iPhoneEjectWindow::Event_Open() {
  Module1::SetupWindowProps(*this);
  // The button is drawn in the platform's own font, the "system" one.
  OKButton.SetHeight(20);
}

// Passes the canvas's own size, 96 by 96 as constructed, so a change there needs none here.
void iPhoneEjectWindow::Canvas1_Paint(fw::Graphics& g) {
  DrawProgramIcon(g, Canvas1.Width(), Canvas1.Height());
}

void iPhoneEjectWindow::OKButton_Action() { Close(); }

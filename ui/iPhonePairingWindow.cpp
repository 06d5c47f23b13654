#include "ui/iPhonePairingWindow.h"

#include <string>

#include "framework/Graphics.h"
#include "framework/Picture.h"
#include "library/Module1.h"
#include "ui/PictureResources.h"

namespace {

// Nine lines, the second and fourth empty, no line end after the last.
const char* const kInstructions =
    "Kestrova Photo has found an iPhone or iPod touch but could not pair with it. This usually means the device has "
    "not yet been trusted by this computer.\r"
    "\r"
    "The device must trust this computer before Kestrova Photo can read it. To correct this, follow these simple "
    "steps.\r"
    "\r"
    "1) Unlock your iPhone or iPod touch.\r"
    "2) When it asks whether to trust this computer, tap \"Trust\" (if it does not ask, run \"idevicepair pair\" in "
    "a terminal).\r"
    "3) Disconnect your iPhone or iPod touch.\r"
    "4) Reconnect your iPhone or iPod touch.\r"
    "5) Press the \"OK\" button below.";

}  // namespace

iPhonePairingWindow::iPhonePairingWindow()
    : Canvas1(*this, 12, 27, 128, 128),
      PushButton1(*this, 454, 200, 80, 20, "OK"),
      StaticText1(*this, 161, 14, 373, 178, kInstructions) {
  SetTitle("iPhone/iPod Touch Pairing Failed");
  SetFrame(fw::WindowFrame::MovableModal);
  SetWidth(554);
  SetHeight(236);
  SetMinWidth(64);
  SetMinHeight(64);
  SetPlacement(fw::WindowPlacement::MainScreen);
  SetResizeable(false);
  SetCloseBox(true);
  SetMaximizeButton(false);

  Canvas1.LockLeft = Canvas1.LockTop = Canvas1.LockRight = Canvas1.LockBottom = false;
  Canvas1.EraseBackground = true;
  Canvas1.SetTakesFocus(false);
  Canvas1.Paint = [this](fw::Graphics& g) { Canvas1_Paint(g); };

  PushButton1.LockLeft = PushButton1.LockTop = false;
  PushButton1.LockRight = PushButton1.LockBottom = true;
  PushButton1.Default = true;
  PushButton1.Cancel = false;
  PushButton1.Action = [this] { PushButton1_Action(); };

  StaticText1.LockLeft = StaticText1.LockTop = StaticText1.LockRight = StaticText1.LockBottom = true;
  StaticText1.SetTextFont("System");
  StaticText1.SetTextSize(11);
  StaticText1.SetTextColor(fw::RGB(0, 0, 0));
  StaticText1.SetTextAlign(fw::TextAlign::Left);
  StaticText1.SetMultiline(true);
}

iPhonePairingWindow& iPhonePairingWindow::Instance() { return fw::ImplicitInstance<iPhonePairingWindow>::Get(); }
bool iPhonePairingWindow::Exists() { return fw::ImplicitInstance<iPhonePairingWindow>::Exists(); }

void iPhonePairingWindow::Canvas1_Paint(fw::Graphics& g) {
  DrawProgramIcon(g);
}

void iPhonePairingWindow::PushButton1_Action() { Close(); }

void iPhonePairingWindow::Event_Open() { Module1::SetupWindowProps(*this); }

/*
 * Turns a PairingProblem into the text and layout of a modal notice. The wording sits in constant
 * tables; TextFor picks one, Instructions joins its parts into one string, and ShowProblem puts
 * that string in the label. The constructor goes through the same path with NotPaired, so a window
 * has text even before ShowProblem is called. The button's action and the canvas's painting are
 * wired to member functions there too. Nothing here talks to the device or reports a result back
 * to the caller.
 */
#include "ui/iPhonePairingWindow.h"

#include <string>

#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/Module1.h"
#include "ui/PictureResources.h"

namespace {

// Each problem's finding, what must change, and the five steps.
struct Text {
  const char* finding;
  const char* need;
  // Instructions reads all five entries. A table with fewer would still compile, but the rest
  // would be null pointers, from which a std::string must not be built.
  const char* steps[5];
};

const Text kNotPaired = {
    "Kestrova Photo has found an iPhone or iPod touch but could not pair with it. This usually means the device has "
    "not yet been trusted by this computer.",
    "The device must trust this computer before Kestrova Photo can read it. To correct this, follow these simple "
    "steps.",
    {"1) Unlock your iPhone or iPod touch.",
     "2) When it asks whether to trust this computer, tap \"Trust\" (if it does not ask, run \"idevicepair pair\" "
     "in a terminal).",
     "3) Disconnect your iPhone or iPod touch.", "4) Reconnect your iPhone or iPod touch.",
     "5) Press the \"OK\" button below."}};

const Text kLocked = {
    "Kestrova Photo has found an iPhone or iPod touch but could not pair with it: it is locked with a passcode.",
    "The device must be unlocked before Kestrova Photo can read it. To correct this, follow these simple steps.",
    {"1) Unlock your iPhone or iPod touch with its passcode.",
     "2) If it asks whether to trust this computer, tap \"Trust\".", "3) Disconnect your iPhone or iPod touch.",
     "4) Reconnect your iPhone or iPod touch.", "5) Press the \"OK\" button below."}};

// usbmuxd says when the user has tapped Trust, and the device is then read
// without a reconnect, once the notice is closed.
const Text kTrustPending = {
    "Kestrova Photo has found an iPhone or iPod touch but could not pair with it: it is still asking whether to "
    "trust this computer.",
    "The device must trust this computer before Kestrova Photo can read it. To correct this, follow these simple "
    "steps.",
    {"1) Unlock your iPhone or iPod touch.",
     "2) Tap \"Trust\" where it asks whether to trust this computer, and enter its passcode if it asks for it.",
     "3) Press the \"OK\" button below: the device is read once it trusts this computer.",
     "4) If it is not, disconnect your iPhone or iPod touch.", "5) Reconnect your iPhone or iPod touch."}};

// Step 2 unpairs before it pairs, unlike the same step in kNotPaired, because here an earlier
// pairing may still be on record.
const Text kRefused = {
    "Kestrova Photo has found an iPhone or iPod touch but it refused this computer: it no longer trusts it, or "
    "trusting it was declined.",
    "The device must be paired with this computer again. To correct this, follow these simple steps.",
    {"1) Unlock your iPhone or iPod touch.",
     "2) When it asks whether to trust this computer, tap \"Trust\" (if it does not ask, run \"idevicepair unpair\", "
     "then \"idevicepair pair\").",
     "3) Disconnect your iPhone or iPod touch.", "4) Reconnect your iPhone or iPod touch.",
     "5) Press the \"OK\" button below."}};

// The reference stays valid after the return, since each table is a constant that lives as long as
// the program.
const Text& TextFor(PairingProblem problem) {
  switch (problem) {
    case PairingProblem::Locked: return kLocked;
    case PairingProblem::TrustPending: return kTrustPending;
    case PairingProblem::Refused: return kRefused;
    // NotPaired shares the return below the switch with any value that matches no case. Leaving
    // out a default label lets a compiler that checks enum switches point out a newly added
    // problem.
    case PairingProblem::NotPaired: break;
  }
  return kNotPaired;
}

}  // namespace

// The members are built in the header's declaration order, which this list must follow.
// Instructions can be called this early because it is static and reads only constants. The label
// and the button share a right edge, 161 + 373 = 454 + 80 = 534, which leaves 20 of the width of
// 554; the label ends at 14 + 178 = 192, 8 above the button.
iPhonePairingWindow::iPhonePairingWindow()
    : Canvas1(*this, 12, 27, 128, 128),
      PushButton1(*this, 454, 200, 80, 20, "OK"),
      StaticText1(*this, 161, 14, 373, 178, Instructions(PairingProblem::NotPaired)) {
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
  // This handler and the button's capture this, so they are tied to this very object: a copied or
  // moved window would need them set again.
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
  // The text holds carriage returns and sentences far wider than the label, so it needs more than
  // one line.
  StaticText1.SetMultiline(true);
}

iPhonePairingWindow& iPhonePairingWindow::Instance() { return fw::ImplicitInstance<iPhonePairingWindow>::Get(); }
bool iPhonePairingWindow::Exists() { return fw::ImplicitInstance<iPhonePairingWindow>::Exists(); }

// The breaks add up to 2 after the finding, 2 after the need and 4 between the steps: 8 breaks,
// hence nine lines. A change in the number of steps must be made in the array size, the loop bound
// and the test for the last step together.
std::string iPhonePairingWindow::Instructions(PairingProblem problem) {
  const Text& text = TextFor(problem);
  // The first part is made a std::string because two C strings cannot be joined with +.
  std::string lines = std::string(text.finding) + "\r\r" + text.need + "\r\r";
  for (size_t i = 0; i < 5; ++i) lines += std::string(text.steps[i]) + (i < 4 ? "\r" : "");
  return lines;
}

// Replaces the label's whole text, so nothing of an earlier problem is left. Call it before
// ShowModal, which holds the caller until the window is closed.
void iPhonePairingWindow::ShowProblem(PairingProblem problem) { StaticText1.SetText(Instructions(problem)); }

void iPhonePairingWindow::Canvas1_Paint(fw::Graphics& g) {
  DrawProgramIcon(g);
}

// Closing is all OK does; pairing is not tried again from here, which is why the steps have the
// user reconnect the device.
void iPhonePairingWindow::PushButton1_Action() { Close(); }

void iPhonePairingWindow::Event_Open() { Module1::SetupWindowProps(*this); }

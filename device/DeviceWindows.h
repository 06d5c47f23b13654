#pragma once
// What the device layer needs of the windows: the device log, the transfer
// progress bar, the pairing notice, the no-device window, clearing the main
// window, and its message boxes and questions. The windows side implements
// it and registers itself; with none registered (a bridge run alone, in
// tests) those parts are skipped, a question is answered No, and the shared
// state is still kept.
#include <string>

// Why a device could not be paired, and so what the pairing notice asks of
// the user: to let it trust this computer (no pairing record here), to
// unlock it, to tap "Trust" in the dialog it shows, or to pair it again (it
// refused this computer's record: trust revoked or declined).
enum class PairingProblem { NotPaired, Locked, TrustPending, Refused };

class DeviceWindows {
 public:
  virtual ~DeviceWindows() = default;

  // The device log (the "AFC Buffer" window, opened by the first append):
  // the whole-text form (text = text + message) and the end-insertion form
  // (the message inserted at the end as the selection).
  virtual void AppendToLog(const std::string& message) = 0;
  virtual void InsertAtLogEnd(const std::string& message) = 0;

  // The transfer progress window's second bar: shown with its width as its
  // maximum and the value 0; the maximum; a new value.
  virtual void ShowTransferProgress() = 0;
  virtual int TransferProgressMaximum() = 0;
  virtual void SetTransferProgress(int value) = 0;

  // Shows the pairing failure window with what to do about problem, and
  // returns once it is closed.
  virtual void ShowPairingFailure(PairingProblem problem) = 0;
  // Closes the no-device window, when it is open.
  virtual void CloseNoDeviceWindow() = 0;
  // Shows the no-device window saying why a device that is there is not
  // listed. Windows that have none say nothing.
  virtual void ShowNoDeviceWindow(const std::string& why) { (void)why; }
  // Empties the main window and its library state and searches again.
  virtual void EraseInterface() = 0;

  // A message box with an OK button; returns once it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  // A question with Yes and No and a caution icon, its first line serving as
  // its title; true only for Yes. noIsDefault makes No the button Return
  // presses.
  virtual bool AskYesNo(const std::string& question, bool noIsDefault) = 0;

  // The registered windows' message box and question; with none registered
  // the message is dropped and the answer is No.
  static void Message(const std::string& text);
  static bool Ask(const std::string& question, bool noIsDefault);

  // The registered windows; nullptr when none.
  static DeviceWindows* Current();
  static void Register(DeviceWindows* windows);
  static void Unregister(DeviceWindows* windows);
};

#pragma once
// What the iPhone bridge and the device tools need of the windows: the
// device log, the transfer progress bar, the pairing notice, the no-device
// window and clearing the main window. The windows side implements it and
// registers itself; with none registered (a bridge run alone, in tests)
// those parts are skipped and the shared state is still kept.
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

  // The registered windows; nullptr when none.
  static DeviceWindows* Current();
  static void Register(DeviceWindows* windows);
  static void Unregister(DeviceWindows* windows);
};

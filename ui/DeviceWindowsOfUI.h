#pragma once
// The windows' side of what the iPhone bridge and the device tools ask of
// them (device/DeviceWindows.h): the device log, the transfer progress
// window, the pairing notice, the no-device window, the main window, and the
// device layer's message boxes and questions.
// Each window is made on first use only, so a run that never logs, copies
// with progress or fails to pair opens none of them.
#include <string>

#include "device/DeviceWindows.h"

class DeviceWindowsOfUI : public DeviceWindows {
 public:
  // Registers the one instance with the bridge; called once at start-up
  // (again is harmless).
  static void Install();

  // The log: opens "AFC Buffer" when it is not open.
  void AppendToLog(const std::string& message) override;
  void InsertAtLogEnd(const std::string& message) override;

  // The transfer progress window's second bar; opens the window when it is not open.
  void ShowTransferProgress() override;
  int TransferProgressMaximum() override;
  void SetTransferProgress(int value) override;

  // Modal: returns once the user has closed the notice.
  void ShowPairingFailure(PairingProblem problem) override;
  // Nothing happens when the window is not open.
  void CloseNoDeviceWindow() override;
  // Opens the window when it is not open, and puts why in its text.
  void ShowNoDeviceWindow(const std::string& why) override;
  // Nothing happens when the main window is not open.
  void EraseInterface() override;

  // Modal boxes: the question's buttons are Yes and No, Yes the first.
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& question, bool noIsDefault) override;
};

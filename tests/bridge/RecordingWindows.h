#pragma once
// What the bridge asks of the windows, recorded, for the bridge's suites.
#include <string>
#include <vector>

#include "device/DeviceWindows.h"

class RecordingWindows : public DeviceWindows {
 public:
  std::string log;
  int erased = 0, noDeviceClosed = 0, progressShown = 0;
  std::vector<PairingProblem> pairing;  // each pairing notice, with what it asked
  std::vector<int> progress;
  void AppendToLog(const std::string& message) override { log += message; }
  void InsertAtLogEnd(const std::string& message) override { log += message; }
  void ShowTransferProgress() override { ++progressShown; }
  int TransferProgressMaximum() override { return 255; }
  void SetTransferProgress(int value) override { progress.push_back(value); }
  void ShowPairingFailure(PairingProblem problem) override { pairing.push_back(problem); }
  void CloseNoDeviceWindow() override { ++noDeviceClosed; }
  std::vector<std::string> noDevice;  // each no-device notice, with its reason
  void ShowNoDeviceWindow(const std::string& why) override { noDevice.push_back(why); }
  void EraseInterface() override { ++erased; }
};

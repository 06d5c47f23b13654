#pragma once
// What the bridge asks of the windows, recorded, for the bridge's suites.
#include <deque>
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
  std::vector<std::string> messages;  // each message box, with its text
  struct Question {
    std::string text;
    bool noIsDefault;
  };
  std::vector<Question> questions;  // each question asked
  std::deque<bool> answers;         // Yes for true, in order; with none left, the default button's
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& question, bool noIsDefault) override {
    questions.push_back({question, noIsDefault});
    if (answers.empty()) return !noIsDefault;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
};

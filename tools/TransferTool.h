#pragma once
// The file-transfer tool MDShell_kvp: it serves the first device that
// arrives, answering the program's requests one line each. Nothing it
// writes repeats a request, a path or a device name; the model appears
// only cleaned, after "Model = ".
//
// A device that will not connect, or refuses the pairing, is tried again
// every kRetryMs while it stays attached; the pairing refusal is told once.
// A copy request while no device is served answers with its failure and
// then "False-isconnected", so the program's wait for it ends.
//
// With the folder device configured, the lines "test-detach" and
// "test-attach" detach and attach it in this process, for tests.
#include <chrono>
#include <string>

#include "tools/DeviceLink.h"
#include "tools/DeviceWatch.h"
#include "tools/InputLines.h"
#include "tools/ToolLoop.h"

class TransferTool : public ToolLoop::Handler {
 public:
  static constexpr int kRetryMs = 1000;

  TransferTool() = default;
  ~TransferTool() override;

  void Subscribed() override;
  void Notice(const DeviceWatch::Notice& notice) override;
  bool Line(const InputLines::Line& line) override;
  int TickIn() const override;
  void Tick() override;

 private:
  using Clock = std::chrono::steady_clock;

  void TryToEstablish();
  void Forget();
  void CopyRequest(const std::string& keyword, const std::vector<std::string>& fields);
  void PutRequest();
  void ModelRequest();
  void RegisterRequest();

  am_device* device_ = nullptr;  // the device served, retained
  DeviceLink link_;
  bool retrying_ = false;
  bool pairingTold_ = false;
  bool failureTold_ = false;
  Clock::time_point retryAt_{};
};

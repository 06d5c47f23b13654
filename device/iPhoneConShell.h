#pragma once
// The connection watcher's shell: runs MDConShell_kvp from the resources
// folder beside the file-transfer tool (iPhoneShell starts and stops it with
// its own tool) and turns the watcher's "Disconnected from Callback" into the
// device's departure: Module1::MobileDeviceFound cleared and the main window's
// interface erased. The departure runs once the data event has returned, so
// the erase may stop this watcher; a marker that comes again before then acts
// once. Nothing is ever written to the watcher.
//
// A watcher that does not say it is up in time is started again, as the
// file-transfer tool is; after ToolStartLimit::kStarts starts the user is
// told (no departure would be noticed) and it is not started again this run.
#include <memory>
#include <string>

#include "device/ToolStartLimit.h"
#include "framework/core/Shell.h"

class iPhoneConShell {
 public:
  iPhoneConShell();
  virtual ~iPhoneConShell();
  iPhoneConShell(const iPhoneConShell&) = delete;
  iPhoneConShell& operator=(const iPhoneConShell&) = delete;

  // (Re)starts the watcher; a missing watcher is told once in the device log.
  // One given up for silence stays stopped.
  virtual void ConnectiPhone();
  // Logs "Connect Shell Closing" and stops the watcher: its input is closed
  // and it gets a moment to end before it is terminated.
  virtual void DisconnectiPhone();
  bool IsRunning() const;

  // What the watcher wrote, as the process's data event reads it: logged as
  // it comes (while MobileDevice::displayiPhoneBuffer), acted on by whole lines.
  void Event_DataAvailable(const std::string& chunk);

  // A started watcher that has not said it is up after ms is started again.
  void SetGreetingLimit(int ms);

 private:
  void Log(const std::string& text);
  void Departed();

  fw::Shell process_;
  ToolStartLimit starts_;  // its word that it is up
  std::string line_;  // the output's unfinished line
  bool departurePosted_ = false;
  bool missingReported_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

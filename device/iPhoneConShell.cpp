#include "device/iPhoneConShell.h"

#include <string>

#include "device/DeviceWindows.h"
#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"

namespace {

const char* const kToolName = "MDConShell_kvp";
const char* const kDeparted = "Disconnected from Callback";
const char* const kCallbackRegistered = "Callback Registered, IDLE... ";
// The watcher ends at the end of its input; this long is given to it.
constexpr int kCloseWaitMs = 500;
// An unfinished line longer than this is no report; its end is kept.
constexpr size_t kLongestLine = 64 * 1024;
constexpr size_t kLineTailKept = 1024;

}  // namespace

iPhoneConShell::iPhoneConShell()
    : starts_(kToolName, "an iPhone or iPod touch that is unplugged is not noticed") {
  process_.DataAvailable = [this] { Event_DataAvailable(process_.ReadAll()); };
  starts_.StillWaiting = [this] { return process_.IsRunning(); };
  starts_.Restart = [this] { ConnectiPhone(); };
  starts_.GiveUp = [this] { DisconnectiPhone(); };
}

iPhoneConShell::~iPhoneConShell() {
  *alive_ = false;
  if (fw::Runtime::Started()) process_.Close(kCloseWaitMs);
}

bool iPhoneConShell::IsRunning() const { return process_.IsRunning(); }

void iPhoneConShell::SetGreetingLimit(int ms) { starts_.SetLimit(ms); }

void iPhoneConShell::Log(const std::string& text) {
  if (!MobileDevice::displayiPhoneBuffer) return;
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->InsertAtLogEnd(text);
}

void iPhoneConShell::ConnectiPhone() {
  if (process_.IsRunning()) DisconnectiPhone();
  process_.Close();
  line_.clear();
  if (starts_.GivenUp()) return;
  auto resources = fw::SpecialFolder::Resources();
  auto tool = resources ? resources->Child(kToolName) : nullptr;
  if (tool && tool->IsFile() && process_.Execute(tool->NativePath())) {
    starts_.Started();
    return;
  }
  // Without it no departure is told; the file-transfer tool still works.
  if (missingReported_) return;
  missingReported_ = true;
  Log(std::string("\r") + kToolName + " could not be started from " +
      (resources ? resources->NativePath() : std::string("the resources folder")) + "\r");
}

void iPhoneConShell::DisconnectiPhone() {
  starts_.Stopped();
  Log("\rConnect Shell Closing\r");
  process_.CloseInput();
  process_.Close(kCloseWaitMs);
  line_.clear();
}

void iPhoneConShell::Event_DataAvailable(const std::string& chunk) {
  Log(chunk);
  for (char c : chunk) {
    if (c != '\n' && c != '\r') {
      line_ += c;
      if (line_.size() > kLongestLine) line_.erase(0, line_.size() - kLineTailKept);
      continue;
    }
    const bool departed = line_.find(kDeparted) != std::string::npos;
    if (line_.find(kCallbackRegistered) != std::string::npos) {
      // Up and watching: its greeting is its answer.
      starts_.Greeted();
      starts_.Answered();
    }
    line_.clear();
    if (!departed || departurePosted_) continue;
    // Erasing the interface stops the tools, this watcher among them: not
    // from inside its own event.
    departurePosted_ = true;
    std::shared_ptr<bool> alive = alive_;
    fw::PostToEventLoop([this, alive] {
      if (*alive) Departed();
    });
  }
}

void iPhoneConShell::Departed() {
  departurePosted_ = false;
  Log("\rCallback Disconnected\r");
  Module1::MobileDeviceFound = false;
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->EraseInterface();
}

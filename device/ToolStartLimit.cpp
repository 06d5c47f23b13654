/*
 * Counts the starts of a tool that go without an answer. Started arms a one-shot timer, and
 * OnLimit hands a tool still waiting when it fires to Unanswered, which restarts it or gives it
 * up. Greeted and Stopped only turn the timer off; the count goes back to zero in Answered or on
 * giving up.
 */
#include "device/ToolStartLimit.h"

#include <algorithm>
#include <utility>

#include "device/DeviceWindows.h"
#include "framework/core/Application.h"
#include "library/MobileDeviceState.h"

ToolStartLimit::ToolStartLimit(std::string toolName, std::string consequence)
    : toolName_(std::move(toolName)), consequence_(std::move(consequence)) {
  greeting_.Action = [this] { OnLimit(); };
}

void ToolStartLimit::SetLimit(int ms) { limitMs_ = std::max(ms, 1); }

void ToolStartLimit::Started() {
  // A tool that never says it is up is no better than a missing one.
  greeting_.SetPeriod(limitMs_);
  greeting_.SetMode(fw::Timer::ModeSingle);
}

void ToolStartLimit::Greeted() { greeting_.SetMode(fw::Timer::ModeOff); }

void ToolStartLimit::Stopped() { greeting_.SetMode(fw::Timer::ModeOff); }

void ToolStartLimit::Answered() { unanswered_ = 0; }

void ToolStartLimit::Log(const std::string& text) {
  if (!MobileDevice::displayiPhoneBuffer) return;
  if (DeviceWindows* windows = DeviceWindows::Current()) windows->InsertAtLogEnd(text);
}

void ToolStartLimit::OnLimit() {
  // Without a StillWaiting callback, the limit passing counts as unanswered.
  if (StillWaiting && !StillWaiting()) return;
  Log("\r" + toolName_ + " did not say it was up in time\r");
  Unanswered();
}

void ToolStartLimit::Unanswered() {
  // With kStarts at 3, the first and second misses restart the tool; the third gives up.
  if (++unanswered_ < kStarts) {
    if (Restart) Restart();
    return;
  }
  unanswered_ = 0;
  givenUp_ = true;
  if (GiveUp) GiveUp();
  // A later round may give up again, but the user is told once.
  if (reported_) return;
  reported_ = true;
  Log("\r" + toolName_ + " is not started again\r");
  // Shown once the timer or data event that got here has returned.
  const std::string message = "The device tool " + toolName_ + " did not answer, though it was started " +
                              std::to_string(kStarts) + " times, so " + consequence_ + ".";
  fw::PostToEventLoop([message] { DeviceWindows::Message(message); });
}

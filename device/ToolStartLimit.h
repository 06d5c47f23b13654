#pragma once
// The starts of a device tool that must say it is up: a start that has not
// said so within the greeting limit, or that its owner finds unanswered
// otherwise (a request past its time limit), is started again; after
// kStarts starts without an answer the user is told once (the device log
// and a message) and the tool is stopped. Both device-tool shells keep one.
#include <functional>
#include <string>

#include "framework/core/Timer.h"

class ToolStartLimit {
 public:
  static constexpr int kStarts = 3;

  // consequence ends the message: "... started 3 times, so <consequence>."
  ToolStartLimit(std::string toolName, std::string consequence);
  ToolStartLimit(const ToolStartLimit&) = delete;
  ToolStartLimit& operator=(const ToolStartLimit&) = delete;

  // Whether the tool still waits to say it is up when the limit passes.
  std::function<bool()> StillWaiting;
  // Starts the tool again.
  std::function<void()> Restart;
  // Stops the tool once it has gone unanswered kStarts times.
  std::function<void()> GiveUp;

  void SetLimit(int ms);
  // The tool was started: the greeting limit runs from now.
  void Started();
  // It said it is up, or it was stopped: the greeting limit is off.
  void Greeted();
  void Stopped();
  // It answered in time: its unanswered starts count from nothing again.
  void Answered();
  // A start that went unanswered: started again, or given up and told.
  void Unanswered();
  // Given up once in this run.
  bool GivenUp() const { return givenUp_; }

 private:
  void OnLimit();
  void Log(const std::string& text);

  std::string toolName_;
  std::string consequence_;
  fw::Timer greeting_;
  int limitMs_ = 15000;
  int unanswered_ = 0;  // starts since the tool last answered in time
  bool givenUp_ = false;
  bool reported_ = false;
};

#pragma once
// One device tool started as a child process with pipes on its standard
// input and output (an argument vector and an environment of our own, no
// shell). Every read waits with poll for at most the time given, so a tool
// that does not answer fails the test instead of hanging it.
//
// Through an intermediate process the tool is the test's grandchild: killing
// the intermediate shows whether the tool follows its parent.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ToolProcess {
 public:
  static constexpr int kWaitMs = 5000;

  // Null when the tool could not be started.
  static std::unique_ptr<ToolProcess> Start(const std::string& program, const std::vector<std::string>& environment,
                                            bool viaIntermediate = false);
  // A tool still running is killed.
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool Send(const std::string& text);
  void CloseInput();

  // The next output line (its "\n" dropped, progress dots before it kept);
  // nothing when none is complete within ms.
  std::optional<std::string> NextLine(int ms = kWaitMs);
  // Lines until one equals line; false when it does not come within ms.
  bool WaitForLine(const std::string& line, int ms = kWaitMs);
  // True when the tool's output reaches its end within ms (it has ended).
  bool OutputEnds(int ms = kWaitMs);
  // Everything read so far and not yet taken as a line.
  const std::string& Unread() const { return buffer_; }

  // The exit status of a direct child that ended within ms (-1: it did not).
  int WaitExit(int ms = kWaitMs);
  bool Signal(int signo);
  // Kills the intermediate process (the tool's parent) and reaps it.
  void KillParent();

 private:
  ToolProcess() = default;
  // Reads what arrives within ms; false at the end of output or on timeout.
  bool ReadSome(int ms);

  pid_t pid_ = -1;           // the tool
  pid_t intermediate_ = -1;  // its parent when not us
  int input_ = -1;
  int output_ = -1;
  int hold_ = -1;  // keeps the intermediate waiting
  bool ended_ = false;
  bool reaped_ = false;
  std::string buffer_;
};

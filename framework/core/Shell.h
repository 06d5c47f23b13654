#pragma once
// A child process spoken to over its standard input and output. It is started
// from an argument vector (never through a shell, so nothing is quoted or
// split), its output arrives as events on the event loop, and stopping it
// signals its own process id only. Its standard error goes to ours.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Shell {
 public:
  // How long Close gives the child after SIGTERM before SIGKILL.
  static constexpr int kTerminateWaitMs = 1000;

  Shell();
  // A child still running is stopped as Close(0) stops it.
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Starts program (a path, or a name looked up in PATH) with arguments and
  // returns once it runs. False, and nothing started, when it cannot be
  // started, when a child of this shell still runs, or without an event loop.
  bool Execute(const std::string& program, const std::vector<std::string>& arguments = {});
  bool IsRunning() const;
  // The running child's process id; 0 when none runs.
  int64_t ProcessID() const;

  // Writes text (WriteLine: and a line end) to the child's standard input;
  // the bytes leave from the event loop. False when no child runs or its
  // input is closed.
  bool Write(const std::string& text);
  bool WriteLine(const std::string& line);
  // The child reads end of input once what was written has gone.
  void CloseInput();

  // Ends the child: its input is closed, it gets up to graceMs to exit, then
  // SIGTERM, up to kTerminateWaitMs more, then SIGKILL. Output not read yet is
  // dropped and no event follows. Safe inside this shell's own events.
  void Close(int graceMs = 0);

  // Everything the child wrote to its standard output and was not read yet.
  std::string ReadAll();
  // The last child that ended by itself: its exit code, or -1 when a signal
  // ended it. 0 before any ended.
  int ExitCode() const;

  // Raised on the event loop: when output has arrived (ReadAll takes it), and
  // once when the child ended without Close, after the event for its last
  // output. They never nest: output arriving while DataAvailable runs (a
  // dialog inside it) raises the event again once it has returned, and the
  // end waits for it too.
  std::function<void()> DataAvailable;
  std::function<void()> Completed;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw

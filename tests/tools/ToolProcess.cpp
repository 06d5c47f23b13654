/*
 * Starts a tool on two pipes and lets a test talk to it line by line under time limits. Output
 * passes from the pipe through ReadSome into buffer_, from which NextLine cuts lines; WaitForLine
 * and OutputEnds build on these, each holding one deadline over many reads. ended_ records the end
 * of output and reaped_ that the exit status was collected, and both decide what the destructor
 * may still kill. An intermediate_ of -1 means a direct child, a positive one a living parent in
 * between, and 0 one already killed.
 */
#include "tests/tools/ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative time as waiting without limit.
int LeftMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts program with in/out as its standard input and output; -1 on failure.
pid_t Spawn(const std::string& program, const std::vector<std::string>& environment, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipes are close-on-exec, but these duplicates aren't, so the tool keeps just its standard
  // input and output from them.
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

std::unique_ptr<ToolProcess> ToolProcess::Start(const std::string& program,
                                                const std::vector<std::string>& environment,
                                                bool viaIntermediate) {
  int in[2], out[2], hold[2], report[2];
  // Without O_CLOEXEC the tool would inherit the writing end of its own input and never see that
  // input end.
  if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(out, O_CLOEXEC) != 0) return nullptr;
  std::unique_ptr<ToolProcess> tool(new ToolProcess);
  tool->input_ = in[1];
  tool->output_ = out[0];
  if (!viaIntermediate) {
    // Our copies of the tool's ends are closed right after this; with out[1] still open here, its
    // output would never reach an end.
    tool->pid_ = Spawn(program, environment, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    if (tool->pid_ < 0) return nullptr;
    return tool;
  }
  if (::pipe2(hold, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) return nullptr;
  const pid_t child = ::fork();
  if (child == 0) {
    // The intermediate: start the tool, tell its pid, wait to be killed.
    pid_t pid = Spawn(program, environment, in[0], out[1]);
    // The intermediate must let go of these too, or its copies would keep the tool's pipes open
    // after we or the tool closed ours.
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    [[maybe_unused]] ssize_t n = ::write(report[1], &pid, sizeof pid);
    char byte;
    while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(hold[0]);
  ::close(report[1]);
  tool->hold_ = hold[1];
  // Stored before the report is awaited, so an early return still lets the destructor kill and
  // reap the intermediate.
  tool->intermediate_ = child;
  pid_t pid = -1;
  pollfd fd{report[0], POLLIN, 0};
  if (child > 0 && ::poll(&fd, 1, kWaitMs) == 1 && ::read(report[0], &pid, sizeof pid) != sizeof pid) pid = -1;
  ::close(report[0]);
  tool->pid_ = pid;
  if (pid < 0) return nullptr;
  return tool;
}

ToolProcess::~ToolProcess() {
  if (input_ >= 0) ::close(input_);
  // Only a direct child can be waited for; after KillParent the 0 still leads to the other branch.
  if (intermediate_ < 0) {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  } else if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);  // not our child: the end of its output tells it is gone
  }
  KillParent();
  if (output_ >= 0) ::close(output_);
}

bool ToolProcess::Send(const std::string& text) {
  if (input_ < 0) return false;
  const struct sigaction ignore = [] {
    struct sigaction a {};
    a.sa_handler = SIG_IGN;
    return a;
  }();
  // With SIGPIPE ignored, writing to a tool that has ended fails here and doesn't kill the test;
  // the earlier handling is put back afterwards.
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  return done == text.size();
}

void ToolProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool ToolProcess::ReadSome(int ms) {
  if (ended_) return false;
  pollfd fd{output_, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&fd, 1, ms)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::read(output_, chunk, sizeof chunk);
  // End of output sets ended_, which lets callers tell it from a timeout, also reported as false.
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<std::string> ToolProcess::NextLine(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    // An incomplete line stays in buffer_ for the next call.
    if (!ReadSome(LeftMs(deadline))) return std::nullopt;
  }
}

bool ToolProcess::WaitForLine(const std::string& line, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (auto next = NextLine(LeftMs(deadline)))
    if (*next == line) return true;
  return false;
}

bool ToolProcess::OutputEnds(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!ended_) {
    if (!ReadSome(LeftMs(deadline)) && !ended_) return false;
  }
  return true;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS; a tool behind an
// intermediate always gives -1.
int ToolProcess::WaitExit(int ms) {
  if (intermediate_ >= 0 || pid_ <= 0 || reaped_) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      // Once reaped, the pid may belong to another process, so Signal and the destructor must
      // leave it alone.
      reaped_ = ended_ = true;
      return status;
    }
    if (got < 0 || LeftMs(deadline) == 0) return -1;
    ::usleep(5000);
  }
}

bool ToolProcess::Signal(int signo) { return pid_ > 0 && !reaped_ && ::kill(pid_, signo) == 0; }

void ToolProcess::KillParent() {
  if (intermediate_ <= 0) return;
  ::kill(intermediate_, SIGKILL);
  ::waitpid(intermediate_, nullptr, 0);
  intermediate_ = 0;
  if (hold_ >= 0) ::close(hold_);
  hold_ = -1;
}

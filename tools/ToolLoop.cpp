/*
 * Runs a tool on one thread around a single poll(). Each round first tries the subscription if it
 * is still missing, then sleeps until a source is ready or a tick is due, then passes on notices
 * before input lines. The stop flag and broken output are tested again between lines, so a batch
 * already read can be cut short.
 */
#include "tools/ToolLoop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/ToolLifetime.h"
#include "tools/ToolOutput.h"

int ToolLoop::Run(DeviceWatch& watch, Handler& handler) {
  InputLines input;
  bool inputOpen = true;
  bool announced = false;
  while (inputOpen && !ToolLifetime::Stopping() && !ToolOutput::Broken()) {
    if (!announced && watch.Subscribe()) {
      announced = true;
      handler.Subscribed();
      continue;
    }
    int timeout = handler.TickIn();
    // Until subscribed the wait is capped: -1 becomes 1000, 5000 becomes 1000, 300 stays.
    if (!announced) timeout = timeout < 0 ? kSubscribeRetryMs : std::min(timeout, kSubscribeRetryMs);
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {ToolLifetime::StopFd(), POLLIN, 0}, {watch.WakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ToolLifetime::Stopping()) break;
    if (ready > 0 && (fds[2].revents & POLLIN))
      for (const DeviceWatch::Notice& notice : watch.Take()) handler.Notice(notice);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      char buffer[16384];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        inputOpen = false;
      } else {
        input.Add(buffer, static_cast<size_t>(n));
        InputLines::Line line;
        while (input.Next(line) && !ToolLifetime::Stopping() && !ToolOutput::Broken()) {
          if (!handler.Line(line)) return 0;
        }
      }
    }
    // Asked afresh, so a tick that fell due runs even when input ended the wait.
    if (handler.TickIn() == 0) handler.Tick();
  }
  const int signo = ToolLifetime::StopSignal();
  return signo ? 128 + signo : 0;
}

#pragma once
// The main loop both tools share: it waits on standard input, the stop
// pipe and the device notices, and hands each to the tool, on the main
// thread only. It ends on end of input, a stop signal, a broken output, or
// when the tool says so.
#include <string>

#include "tools/DeviceWatch.h"
#include "tools/InputLines.h"

class ToolLoop {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    // Once subscribed; the tool announces itself.
    virtual void Subscribed() = 0;
    virtual void Notice(const DeviceWatch::Notice& notice) = 0;
    // False ends the loop (after "quit").
    virtual bool Line(const InputLines::Line& line) = 0;
    // Milliseconds until the tool wants Tick, or -1 for never.
    virtual int TickIn() const { return -1; }
    virtual void Tick() {}
  };

  // The exit status: 0 after quit or end of input, 128 + the signal after a stop.
  static int Run(DeviceWatch& watch, Handler& handler);

  static constexpr int kSubscribeRetryMs = 1000;
};

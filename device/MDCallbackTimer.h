#pragma once
// The one-shot timer that drains the bridge's notification queue on the
// event loop, oldest notification first. The timer never re-enters its own
// Action (see fw::Timer): a notification that comes while the Action runs
// is taken by the same loop.
#include "framework/core/Timer.h"

class MDCallbackTimer : public fw::Timer {
 public:
  MDCallbackTimer();
  void Event_Action();
};

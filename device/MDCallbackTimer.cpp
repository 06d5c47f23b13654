/*
 * Ties a 250 ms timer, off until a notification arms it, to the queue's draining.
 */
#include "device/MDCallbackTimer.h"

#include "device/MobileDevice.h"

MDCallbackTimer::MDCallbackTimer() {
  SetPeriod(250);
  SetMode(ModeOff);
  Action = [this] { Event_Action(); };
}

void MDCallbackTimer::Event_Action() {
  MobileDevice::DrainNotifications();
  SetMode(ModeOff);
}

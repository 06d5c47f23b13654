#pragma once
// A tool lives as long as the program that started it: the kernel sends it
// SIGTERM when its parent dies, and SIGTERM, SIGINT or SIGHUP ask it to
// stop. The signal handler only notes the signal and wakes the main loop
// through StopFd(); should the tool then not end within a few seconds (a
// device call that hangs), the default SIGALRM ends it.
class ToolLifetime {
 public:
  // False when the parent is gone already (the tool should end at once).
  static bool Start();
  // Readable once a stop was asked for.
  static int StopFd();
  static bool Stopping();
  // The signal that asked for the stop, 0 when none did.
  static int StopSignal();
};

// Kestrova Photo: process entry.
#include <signal.h>

#include "app/Startup.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"

int main(int argc, char** argv) {
  // A write to a pipe or socket whose reader has gone (a device tool, a
  // device connection) fails with EPIPE instead of ending the program.
  // Started processes get the default back (the platform's process start
  // restores it).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  int code = 0;
  {
    fw::GuiRuntime runtime(argc, argv);
    Startup::Run();
    code = runtime.Run();
    Startup::Finalize();
  }
  return code;
}

// The connection watcher the program runs beside the file-transfer tool: it
// says when the device has gone.
#include "tools/DeviceWatch.h"
#include "tools/ToolLifetime.h"
#include "tools/ToolLoop.h"
#include "tools/WatchTool.h"

int main() {
  if (!ToolLifetime::Start()) return 1;
  DeviceWatch watch;
  WatchTool tool;
  return ToolLoop::Run(watch, tool);
}

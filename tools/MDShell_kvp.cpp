// The file-transfer tool the program starts to reach an iPhone or iPod
// touch: requests on standard input, one reply line each on standard output.
#include "tools/DeviceWatch.h"
#include "tools/ToolLifetime.h"
#include "tools/ToolLoop.h"
#include "tools/TransferTool.h"

int main() {
  if (!ToolLifetime::Start()) return 1;
  // Ended in reverse: the tool lets go of its device before the watch unsubscribes.
  DeviceWatch watch;
  TransferTool tool;
  return ToolLoop::Run(watch, tool);
}

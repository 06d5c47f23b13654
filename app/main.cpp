// Kestrova Photo: process entry.
#include "app/Startup.h"
#include "framework/Application.h"

int main(int argc, char** argv) {
  int code = 0;
  {
    fw::Runtime runtime(argc, argv);
    Startup::Run();
    code = runtime.Run();
    Startup::Finalize();
  }
  return code;
}

#pragma once
// The start-up chain after the runtime is up, and the release at exit.

namespace Startup {

// File types, the application object with its menu bar, then the main
// window, the only window opened at start.
void Run();
// Releases the module globals that hold objects, the file type among them.
void Finalize();

}  // namespace Startup

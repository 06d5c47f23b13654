#pragma once
// The start-up chain after the runtime is up, and the release at exit.

namespace Startup {

// File types, the application object with its menu bar, then the main
// window, the only window opened at start.
void Run();
// After the event loop: closes the main window if a quit left it open, then
// releases the module globals that hold objects, the file type among them.
void Finalize();

}  // namespace Startup

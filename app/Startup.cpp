#include "app/Startup.h"

#include <memory>

#include "app/App.h"
#include "app/FileTypes1.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {
std::unique_ptr<App> gAppObject;
}

namespace Startup {

void Run() {
  // What the open step waits for longest is got ready while the window is built.
  MainWindow::PrepareOpenAhead();
  FileTypes1::Init();
  gAppObject = std::make_unique<App>();
  gAppObject->Event_Open();
  MainWindow::Instance();
}

void Finalize() {
  // A quit that did not come from closing the main window still closes it,
  // so its close step runs and its native side goes while the platform is up.
  if (MainWindow::Exists()) MainWindow::Instance().Close();
  Module1::ResetToStartValues();
  FileTypes1::Release();
  gAppObject.reset();
}

}  // namespace Startup

#include "app/App.h"

#include "framework/core/Exceptions.h"
#include "library/Module1.h"
#include "ui/MenuBar1.h"

namespace {
constexpr double kBuildDateSeconds = 3415887024.0;
}  // namespace

App::App() {
  // Boxes and dialogs without a title of their own are titled with it.
  SetName(Module1::kApplicationName());
  SetMenuBar(MenuBar1::Instance());
}

App::~App() = default;

// The framework keeps the first application object made; a later one is not
// the program's application, so ask the framework rather than remember our own.
App& App::Instance() {
  auto* app = dynamic_cast<App*>(fw::Application::Instance());
  if (!app) throw fw::NilObjectException("no application object");
  return *app;
}

bool App::Exists() { return dynamic_cast<App*>(fw::Application::Instance()) != nullptr; }

fw::Date App::BuildDate() const { return fw::Date(kBuildDateSeconds); }

void App::Event_Open() {}

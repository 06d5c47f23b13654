#include "app/App.h"

#include "ui/MenuBar1.h"

namespace {
App* gApp = nullptr;
constexpr double kBuildDateSeconds = 3415887024.0;
}  // namespace

App::App() {
  gApp = this;
  SetMenuBar(MenuBar1());
}

App::~App() {
  if (gApp == this) gApp = nullptr;
}

App& App::Instance() { return *gApp; }
bool App::Exists() { return gApp != nullptr; }

fw::Date App::BuildDate() const { return fw::Date(kBuildDateSeconds); }

void App::Event_Open() {}

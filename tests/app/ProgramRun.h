#pragma once
// The whole program started in a test, as the README's commands start it:
// private settings and working folders in a temporary folder of its own
// (removed at the end), then Startup's run; the window is closed and the
// program finished when the run ends.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/Startup.h"
#include "framework/core/Application.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "framework/widgets/Window.h"
#include "framework/widgets/TestHooks.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/MainWindow.h"

class ProgramRun {
 public:
  // Makes <tmp>/prefix-XXXXXX with config/ and run/ (owner only) and points
  // XDG_CONFIG_HOME and XDG_RUNTIME_DIR at them.
  explicit ProgramRun(const std::string& prefix) {
    dir_ = fixtures::MakeTempFolder(prefix);
    std::filesystem::create_directories(dir_ + "/config");
    std::filesystem::create_directories(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  }
  ~ProgramRun() {
    if (started_) {
      if (MainWindow::Exists()) MainWindow::Instance().Close();
      Startup::Finalize();
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  const std::string& Dir() const { return dir_; }

  // Starts the program and runs its event loop until a library is loaded and
  // no load runs; false when seconds pass first. ms receives the time taken.
  bool StartAndWaitForLoad(double seconds, double* ms = nullptr) {
    const double start = fw::System::Microseconds();
    Startup::Run();
    started_ = true;
    auto* app = fw::Application::Instance();
    if (!MainWindow::Exists() || !app) return false;
    while (Module1::totalImages == 0 || Module1::BuildThreadRunning) {
      app->DoEvents(10);
      if (fw::System::Microseconds() - start > seconds * 1e6) return false;
    }
    if (ms) *ms = (fw::System::Microseconds() - start) / 1000;
    return true;
  }

  // Saves a picture of the main window as name in the tests' output.
  static bool SaveWindowShot(const std::string& name) {
    MainWindow& w = MainWindow::Instance();
    w.Refresh();
    if (auto* app = fw::Application::Instance()) app->DoEvents(50);
    auto shot = fw::testing::ScreenShot(w);
    if (!shot) return false;
    std::filesystem::create_directories(KESTROVA_TEST_OUTPUT);
    return shot->SaveAsPNG(fw::FolderItem(std::string(KESTROVA_TEST_OUTPUT) + "/" + name));
  }

 private:
  std::string dir_;
  bool started_ = false;
};

// The program's start, as a user meets it: from launching a new process to
// the demo iPod's library shown in the main window (loaded, and the window
// painted with it), beside the floor of launching a new process that shows
// a bare toolkit window with as many controls as the main window has (and a
// menu bar of as many menus), painted:
//   BM_LaunchToLibraryShown   the program's start-up (Startup::Run, as main runs it) on
//                             the demo iPod, with our MobileDevice library as it is
//                             found beside the program
//   BM_LaunchBareWindow       the bare window
// Both launch this same program, so loading it and its libraries, and
// starting the platform, count alike in both. Each run is timed by this
// process, from just before the new process is started to its report that
// the window is shown; the summary gives the mean of each and their ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "bench/BestTimeReporter.h"
#include "bench/FreshProcess.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/widgets/BareWindow.h"
#include "framework/widgets/DialogScript.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

// The main window's visible controls: its canvases (double-buffered and
// button canvases), labels, pop-up menus, scroll bars, check box, and the
// three menus of its menu bar.
constexpr fw::testing::BareWindow::Controls kMainWindowControls{
    .canvases = 15, .labels = 4, .popupMenus = 2, .scrollBars = 2, .checkBoxes = 1, .menus = 3};

constexpr int kTimeoutMs = 20000;

void Launch(benchmark::State& state, const char* mode) {
  for (auto _ : state) {
    const fresh::Result r = fresh::Run({mode});
    if (!r.ok) {
      state.SkipWithError("the new process did not show its window");
      break;
    }
    state.SetIterationTime(r.wallMs / 1e3);
  }
}

void BM_LaunchToLibraryShown(benchmark::State& state) { Launch(state, "program"); }
void BM_LaunchBareWindow(benchmark::State& state) { Launch(state, "bare"); }

BENCHMARK(BM_LaunchToLibraryShown)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchBareWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The child: shows its window and reports, with the milliseconds since the
// platform was up; 0 when it went well.
int Child(const std::string& mode, int& argc, char** argv) {
  fw::GuiRuntime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  const auto start = std::chrono::steady_clock::now();
  if (mode == "bare") {
    fw::testing::BareWindow window(689, 500, kMainWindowControls);
    if (!window.ShowAndWaitForPaint(kTimeoutMs)) return 1;
    fresh::Report(fresh::MillisecondsSince(start));
    return 0;
  }
  if (mode != "program") return 2;
  Startup::Run();
  auto* app = fw::Application::Instance();
  if (!app || !MainWindow::Exists()) return 1;
  while (Module1::totalImages == 0 || Module1::BuildThreadRunning) {
    app->DoEvents(1);
    if (fresh::MillisecondsSince(start) > kTimeoutMs) return 1;
  }
  // The repaints the load's end asked for.
  app->DoEvents(0);
  fresh::Report(fresh::MillisecondsSince(start));
  Startup::Finalize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<std::string> args;
  if (fresh::IsChild(argc, argv, args)) return args.size() == 1 ? Child(args[0], argc, argv) : 2;
  // The children's settings and working folders, the demo iPod as the one
  // mounted volume, the program's own folder and MobileDevice library, and no
  // update check (it would wait on the network).
  char dir[] = "/tmp/kp-bench-startup-XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  const std::string root = dir;
  std::filesystem::create_directories(root + "/config");
  std::filesystem::create_directories(root + "/run");
  std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  ::setenv("KESTROVA_VOLUMES", KESTROVA_DEMO_LIBRARY, 1);
  ::setenv("KESTROVA_APP_DIR", KESTROVA_APP_DIR_PATH, 1);
  ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
  ::setenv("KESTROVA_UPDATE_CHECK", "off", 1);
  BestTimeReporter::RunWithSummary(argc, argv, [](const BestTimeReporter& times) {
    const double program = times.Best("BM_LaunchToLibraryShown"), bare = times.Best("BM_LaunchBareWindow");
    if (program > 0 && bare > 0)
      std::printf("\nlaunch to the library shown %.2f ms, bare window %.2f ms, ratio %.2f\n", program, bare,
                  program / bare);
  });
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}

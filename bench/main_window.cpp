// The main window's painters, offscreen, each beside its floor: drawing the
// same pictures straight with DrawPicture into a picture of the control's
// size. The painters draw into the same kind of picture, so the two differ
// only by what the painter adds (frames, texts, bookkeeping). The run leaves
// nothing behind: its settings folder goes with it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/core/Timer.h"
#include "library/Module1.h"
#include "tests/ui/LoadedTables.h"
#include "ui/MainWindow.h"
#include "ui/PictureResources.h"

namespace {

// The main window of the run, opened by main before the benchmarks run.
MainWindow& Window() { return MainWindow::Instance(); }

fw::Ref<fw::Picture> Target(const fw::Control& c) { return std::make_shared<fw::Picture>(c.Width(), c.Height()); }

// A page of 500 photos, scrolled to the middle of the column.
void ThumbnailPage(MainWindow& w) {
  tables::Fill({500});
  w.lastPosterHeight = 500 * 60 + 60;
  w.ScrollBar1.SetMaximum(w.lastPosterHeight - w.AlbumCanvas.Height() - 40);
  w.ScrollBar1.SetValue(w.ScrollBar1.Maximum() / 2);
  w.scrollPosition = -w.ScrollBar1.Value();
}

void BM_ThumbnailColumn(benchmark::State& state) {
  MainWindow& w = Window();
  ThumbnailPage(w);
  auto pic = Target(w.AlbumCanvas);
  for (auto _ : state) {
    w.AlbumCanvas_Paint(pic->Graphics());
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_ThumbnailColumn)->Unit(benchmark::kMicrosecond);

// The floor: the visible rows' thumbnails and check boxes.
void BM_ThumbnailColumnFloor(benchmark::State& state) {
  MainWindow& w = Window();
  ThumbnailPage(w);
  auto pic = Target(w.AlbumCanvas);
  auto box = CheckBoxF();
  const int h = w.AlbumCanvas.Height(), s = w.scrollPosition;
  for (auto _ : state) {
    fw::Graphics& g = pic->Graphics();
    g.ForeColor = fw::RGB(255, 255, 255);
    g.FillRect(0, 0, pic->Width(), h);
    for (int r = 0; r < 500; ++r) {
      const int t = 15 + 60 * r + s;
      if (t + 60 < 0 || t > h) continue;
      g.DrawPicture(*Module1::aThumbnails(r), 30, t);
      if (box) g.DrawPicture(*box, 10, t + 13);
    }
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_ThumbnailColumnFloor)->Unit(benchmark::kMicrosecond);

void AlbumList() { tables::Fill(std::vector<int>(200, 1)); }

void BM_AlbumList(benchmark::State& state) {
  MainWindow& w = Window();
  AlbumList();
  auto pic = Target(w.AlbumListCanvas);
  for (auto _ : state) {
    w.AlbumListCanvas_Paint(pic->Graphics());
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_AlbumList)->Unit(benchmark::kMicrosecond);

// The floor: the visible rows' icons and check boxes.
void BM_AlbumListFloor(benchmark::State& state) {
  MainWindow& w = Window();
  AlbumList();
  auto pic = Target(w.AlbumListCanvas);
  auto icon = photoalbum_16();
  auto box = CheckBoxF();
  const int h = w.AlbumListCanvas.Height();
  for (auto _ : state) {
    fw::Graphics& g = pic->Graphics();
    g.ForeColor = fw::RGB(255, 255, 255);
    g.FillRect(0, 0, pic->Width(), h);
    for (int i = 0; i < 200; ++i) {
      const int y = 20 * i + 6;
      if (y > h) break;
      if (icon) g.DrawPicture(*icon, 3, y);
      if (box) g.DrawPicture(*box, 23, y);
    }
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_AlbumListFloor)->Unit(benchmark::kMicrosecond);

fw::Ref<fw::Picture> Photo720x480() {
  auto p = std::make_shared<fw::Picture>(720, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 720; ++x) p->RGBSurface().SetPixel(x, y, fw::RGB(x % 256, y % 256, (x + y) % 256));
  return p;
}

// A 720 x 480 picture fitted into the 439 x 320 pane, as every repaint of
// the same photo draws it.
void BM_FittedPreview(benchmark::State& state) {
  MainWindow& w = Window();
  tables::Fill({1});
  w.ScalePreviewToFit = true;
  Module1::previewPic = Photo720x480();
  auto pic = Target(w.PreviewCanvas);
  for (auto _ : state) {
    w.PreviewCanvas_Paint(pic->Graphics());
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_FittedPreview)->Unit(benchmark::kMicrosecond);

// The floor: the already fitted picture drawn straight.
void BM_FittedPreviewFloor(benchmark::State& state) {
  MainWindow& w = Window();
  auto fitted = Photo720x480()->Scaled(439, 292);
  auto pic = Target(w.PreviewCanvas);
  for (auto _ : state) {
    fw::Graphics& g = pic->Graphics();
    g.ForeColor = fw::RGB(0, 0, 0);
    g.FillRect(0, 0, pic->Width(), pic->Height());
    g.DrawPicture(*fitted, 0, 14);
    benchmark::DoNotOptimize(pic.get());
  }
}
BENCHMARK(BM_FittedPreviewFloor)->Unit(benchmark::kMicrosecond);

// A new photo every paint: the fitting itself.
void BM_FittedPreviewNewPhoto(benchmark::State& state) {
  MainWindow& w = Window();
  tables::Fill({1});
  w.ScalePreviewToFit = true;
  auto photo = Photo720x480();
  auto pic = Target(w.PreviewCanvas);
  for (auto _ : state) {
    state.PauseTiming();
    Module1::previewPic = photo->Cropped(0, 0, 720, 480);
    state.ResumeTiming();
    w.PreviewCanvas_Paint(pic->Graphics());
    benchmark::DoNotOptimize(pic.get());
  }
  tables::Clear();
}
BENCHMARK(BM_FittedPreviewNewPhoto)->Unit(benchmark::kMicrosecond);

}  // namespace

// One platform and one main window for the whole run, offscreen, with its
// preferences in a folder of the run's own, removed at the end. The window
// is closed and the platform ended before main returns, while everything
// they use is still there.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char config[] = "/tmp/kp-bench-main-window-XXXXXX";
  if (!::mkdtemp(config)) return 1;
  ::setenv("XDG_CONFIG_HOME", config, 1);
  ::setenv("XDG_RUNTIME_DIR", config, 1);
  ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
  ::setenv("KESTROVA_UPDATE_CHECK", "off", 1);
  {
    fw::GuiRuntime runtime(argc, argv);
    MainWindow& w = MainWindow::Instance();
    w.FindiPodTimer.SetMode(fw::Timer::ModeOff);
    w.ButtonTimer.SetMode(fw::Timer::ModeOff);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (MainWindow::Exists()) MainWindow::Instance().Close();
  }
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return 0;
}

// The copy run, each case beside its floor:
// - 1,000 TV pictures exported as JPEG (quality 80) against libjpeg-turbo's
//   encode of the same decoded frames, nothing written (and the export's
//   steps timed one by one, to show what it adds to the encode);
// - 1,000 full-resolution originals copied against a plain file copy;
// - the longest pause a 1 ms event-loop timer sees while the TV export runs
//   on a cooperative thread.
// The volume, the originals and the destinations live in one temporary
// folder made once and removed at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "export/CopyRun.h"
#include "export/ExportedPhotoFile.h"
#include "export/StoredVersionFetch.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "framework/core/Thread.h"
#include "framework/core/Timer.h"
#include "imaging/Module1Decoders.h"
#include "library/Module1.h"
#include "library/PhotoPath.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/IthmbWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 1000;
constexpr int kDistinctSlots = 8;
constexpr int32_t kTVSlotSize = 691200;
constexpr size_t kOriginalBytes = 300 * 1024;

std::string OriginalName(int p) { return "IMG_" + std::to_string(p) + ".JPG"; }

// The platform, private settings and runtime folders, and the generated
// volume: made on first use, removed at exit.
struct Bench {
  std::string root;     // settings folders, the volume, the destinations
  std::string runtime;  // XDG_RUNTIME_DIR
  std::string volume;
  std::vector<std::string> slots;  // the distinct TV slots, in file order
  int nextOut = 0;

  std::string FreshFolder() {
    const std::string path = root + "/out-" + std::to_string(nextOut++);
    fs::create_directories(path);
    return path;
  }
};

Bench& Env() {
  static Bench* env = [] {
    auto* b = new Bench;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTROVA_UPDATE_CHECK", "off", 0);
    b->root = fixtures::MakeTempFolder("kp-bench-export");
    static char runtimeTmpl[] = "/tmp/kp-bench-run-XXXXXX";
    if (const char* dir = ::mkdtemp(runtimeTmpl)) b->runtime = dir;
    if (!b->runtime.empty()) ::setenv("XDG_RUNTIME_DIR", b->runtime.c_str(), 1);
    fs::create_directories(b->root + "/config");
    fs::create_directories(b->root + "/data");
    fs::create_directories(b->root + "/cache");
    ::setenv("XDG_CONFIG_HOME", (b->root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (b->root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (b->root + "/cache").c_str(), 1);
    ::setenv("KESTROVA_APP_DIR", KESTROVA_SOURCE_DIR, 1);
    static int argc = 1;
    static char name[] = "bench_export";
    static char* argv[] = {name, nullptr};
    static fw::GuiRuntime runtime(argc, argv);
    // Registered after the runtime, so it runs before the runtime goes.
    std::atexit([] {
      Module1::ResetToStartValues();
      fixtures::RemoveTree(Env().root);
      if (!Env().runtime.empty()) fixtures::RemoveTree(Env().runtime);
    });

    // The volume: one TV .ithmb of a few distinct interlaced frames, and the
    // full-resolution originals (random bytes: the copy never decodes them).
    b->volume = b->root + "/volume";
    fixtures::IthmbFile tv("F1_1.ithmb");
    for (int i = 0; i < kDistinctSlots; ++i) {
      b->slots.push_back(fixtures::EncodeSlot(fixtures::SlotLayout::UYVYInterlaced, 720, 480, kTVSlotSize,
                                              fixtures::GradientPattern(17 + i, 720, 480)));
      tv.Append(b->slots.back());
    }
    fixtures::WriteFile(b->volume + "/Photos/Thumbs/F1_1.ithmb", tv.Bytes());
    std::mt19937_64 rng(42);
    std::string bytes(kOriginalBytes, '\0');
    for (int p = 0; p < kPhotos; ++p) {
      for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t v = rng();
        std::memcpy(&bytes[i], &v, 8);
      }
      fixtures::WriteFile(b->volume + "/Photos/Full Resolution/" + OriginalName(p), bytes);
    }
    return b;
  }();
  return *env;
}

// The tables of a disk-mode library of kPhotos photos, all in album 0 and
// all checked; tv gives each a TV version (round robin over the slots),
// otherwise each has its full-resolution original.
void FillTables(bool tv) {
  Bench& b = Env();
  Module1::ResetToStartValues();
  Module1::currentiPodPath = b.volume;
  Module1::DimensionImageArrays(kPhotos - 1);
  Module1::totalImages = kPhotos;
  for (int p = 0; p < kPhotos; ++p) {
    Module1::aImageName(p) = "Photo " + std::to_string(p);
    if (tv) {
      const int32_t row[7] = {1, (p % kDistinctSlots) * kTVSlotSize, kTVSlotSize, 0, 0, 480, 720};
      for (int c = 0; c < 7; ++c) Module1::aVideoInfo(p, c) = row[c];
      Module1::aVideoFile(p) = ":Thumbs:F1_1.ithmb";
    } else {
      Module1::aFullResFile(p) = ":Full Resolution:" + OriginalName(p);
    }
  }
  Module1::DimensionAlbumArrays(0, kPhotos - 1);
  Module1::totalAlbums = 1;
  Module1::aAlbumNames(0) = "Photo Library";
  Module1::aAlbumInfo(0) = kPhotos;
  Module1::aAlbumSelected(0) = 1;
  for (int p = 0; p < kPhotos; ++p) {
    Module1::aAlbumImages(0, p) = p;
    Module1::isSelected(0, p) = true;
  }
  Module1::CopyDestFolderType = 1;
  Module1::CopyOverOrig = true;
  Module1::jpegQualityValue = 80;
}

// One CopyAll into folder; "" when every photo was written under its own name.
std::string CopyInto(const std::string& folder) {
  try {
    CopyRun run(std::make_shared<fw::FolderItem>(folder));
    run.CopyAll(kPhotos);
    const int32_t written = run.Count(SaveOutcome::Written);
    if (written != kPhotos) return std::to_string(written) + " of " + std::to_string(kPhotos) + " written: " + run.Summary();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// CopyAll into a fresh folder per iteration; making and removing the folder is not timed.
void TimedCopyAll(benchmark::State& state) {
  Bench& b = Env();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = b.FreshFolder();
    state.ResumeTiming();
    const std::string error = CopyInto(out);
    state.PauseTiming();
    fixtures::RemoveTree(out);
    state.ResumeTiming();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  Module1::ResetToStartValues();
}

void BM_ExportTVJpeg(benchmark::State& state) {
  FillTables(true);
  TimedCopyAll(state);
}
BENCHMARK(BM_ExportTVJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: the same frames, decoded once, encoded 1,000 times.
void BM_FloorJpegEncode(benchmark::State& state) {
  Bench& b = Env();
  FillTables(true);
  std::vector<fw::Ref<fw::Picture>> frames;
  for (int i = 0; i < kDistinctSlots; ++i) {
    fw::MemoryBlock block = fw::MemoryBlock::FromString(b.slots[i]);
    frames.push_back(StoredVersionFetch::DecodeTVVersion(block, i));
    if (!frames.back()) {
      state.SkipWithError("a TV slot did not decode");
      return;
    }
  }
  Module1::ResetToStartValues();
  fw::JPEGExporter exporter;
  exporter.Quality = 80;
  for (auto _ : state) {
    for (int p = 0; p < kPhotos; ++p) {
      std::string bytes = exporter.Export(*frames[p % kDistinctSlots]);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_FloorJpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Where a TV photo's time goes: the steps of the export one after another,
// each summed over the 1,000 photos (milliseconds per run).
void BM_ExportTVStages(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Bench& b = Env();
  FillTables(true);
  StoredVersionFetch fetch("Kva_Bench_Item");
  fw::JPEGExporter exporter;
  exporter.Quality = 80;
  for (auto _ : state) {
    const std::string out = b.FreshFolder();
    auto dest = std::make_shared<fw::FolderItem>(out);
    double source = 0, read = 0, decode = 0, scale = 0, encode = 0, write = 0, checks = 0;
    auto ms = [](Clock::time_point a, Clock::time_point z) {
      return std::chrono::duration<double, std::milli>(z - a).count();
    };
    for (int p = 0; p < kPhotos; ++p) {
      auto t0 = Clock::now();
      auto file = StoredVersionFetch().VersionSource(StoredVersionKind::TVOutput, p);
      const bool there = file && file->Exists();
      auto t1 = Clock::now();
      bool timedOut = false;
      auto block = fetch.FetchVersionSlice(Module1::aVideoInfo, Module1::aVideoFile, p, false, timedOut);
      auto t2 = Clock::now();
      auto frame = block ? Module1::DecodeUyVyInterlaced(*block, 720, 480) : nullptr;
      auto t3 = Clock::now();
      auto pic = frame ? Module1::CropAndScaleTVFrame(*frame, 0, 0, 480, 720) : nullptr;
      auto t4 = Clock::now();
      if (!there || !pic) {
        state.SkipWithError("a TV photo did not decode");
        break;
      }
      std::string bytes = exporter.Export(*pic);
      benchmark::DoNotOptimize(bytes.data());
      auto t5 = Clock::now();
      auto target = dest->Child("Photo " + std::to_string(p) + ".jpg");
      const bool ok = PhotoPath::StaysInside(*target, *dest) && ExportedPhotoFile::TargetIsFree(*target);
      auto t6 = Clock::now();
      std::string error;
      // Encodes again: what it adds over the encode above is the file work.
      if (!ok || !ExportedPhotoFile::WriteJPEG(*pic, *target, 80, p, error)) {
        state.SkipWithError(("not written: " + error).c_str());
        break;
      }
      ExportedPhotoFile::DateStamp(*target, p, false);
      auto t7 = Clock::now();
      source += ms(t0, t1), read += ms(t1, t2), decode += ms(t2, t3), scale += ms(t3, t4);
      encode += ms(t4, t5), checks += ms(t5, t6), write += ms(t6, t7) - ms(t4, t5);
    }
    fixtures::RemoveTree(out);
    state.counters["source_ms"] = source;
    state.counters["read_ms"] = read;
    state.counters["decode_ms"] = decode;
    state.counters["scale_ms"] = scale;
    state.counters["encode_ms"] = encode;
    state.counters["checks_ms"] = checks;
    state.counters["write_ms"] = write;
  }
  Module1::ResetToStartValues();
}
BENCHMARK(BM_ExportTVStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CopyFullResolution(benchmark::State& state) {
  FillTables(false);
  TimedCopyAll(state);
}
BENCHMARK(BM_CopyFullResolution)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: the same files copied straight into a fresh folder.
void BM_FloorFileCopy(benchmark::State& state) {
  Bench& b = Env();
  const std::string source = b.volume + "/Photos/Full Resolution/";
  for (auto _ : state) {
    state.PauseTiming();
    const std::string out = b.FreshFolder();
    state.ResumeTiming();
    std::error_code ec;
    for (int p = 0; p < kPhotos && !ec; ++p)
      fs::copy_file(source + OriginalName(p), out + "/" + OriginalName(p), ec);
    state.PauseTiming();
    fixtures::RemoveTree(out);
    state.ResumeTiming();
    if (ec) {
      state.SkipWithError(ec.message().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_FloorFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The copy run on a cooperative thread, as the copy window drives it.
class CopyRunThread : public fw::Thread {
 public:
  explicit CopyRunThread(std::string folder) : folder_(std::move(folder)) {}
  std::string error;

 protected:
  void Event_Run() override { error = CopyInto(folder_); }

 private:
  std::string folder_;
};

// The longest the event loop went without serving a 1 ms timer while the
// TV export ran; from the thread's start to its end.
void BM_CopyRunEventLoopGap(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Bench& b = Env();
  FillTables(true);
  for (auto _ : state) {
    const std::string out = b.FreshFolder();
    Clock::time_point last;
    Clock::duration longest{};
    int64_t firings = 0;
    fw::Timer timer;
    timer.SetPeriod(1);
    timer.Action = [&] {
      const auto now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
      ++firings;
    };
    auto thread = std::make_shared<CopyRunThread>(out);
    last = Clock::now();
    timer.SetMode(fw::Timer::ModeMultiple);
    thread->Run();
    const bool ended = fw::Thread::RunUntilIdle(120000);
    longest = std::max(longest, Clock::now() - last);
    timer.SetMode(fw::Timer::ModeOff);
    fixtures::RemoveTree(out);
    if (!ended) {
      state.SkipWithError("the copy thread did not end");
      break;
    }
    if (!thread->error.empty()) {
      state.SkipWithError(thread->error.c_str());
      break;
    }
    state.counters["max_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["timer_firings"] = static_cast<double>(firings);
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
  Module1::ResetToStartValues();
}
BENCHMARK(BM_CopyRunEventLoopGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// Loading a disk-mode iPod photo library of N photos (iPod photo generation:
// four stored versions per photo, 20 albums sharing the photos), against the
// floor of reading the same bytes from disk:
//   BM_ReadFloor        the Photo Database and the thumbnail .ithmb file, read whole
//   BM_ReadFloorDatabase  the Photo Database alone, read whole (the reader's own floor)
//   BM_ReadDatabase     image records, stored versions, paths and albums
//   BM_CreateThumPics   all N thumbnails from their .ithmb file
//   BM_WholeLoad        both stages, as a load runs them
// With the console output a summary follows: per photo count the fastest
// run of each (the median when only aggregates are shown), and the whole
// load against the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BestTimeReporter.h"
#include "framework/Application.h"
#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "ui/BuildListThread.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

struct Volume {
  std::string folder;
  int index = -1;
  int64_t bytes = 0;          // of the files the load reads
  int64_t databaseBytes = 0;  // of the Photo Database alone
};

// One written volume per photo count, presented together through KESTROVA_VOLUMES.
std::map<int, Volume>& Volumes() {
  static std::map<int, Volume> v;
  return v;
}

const Volume& VolumeFor(int photos) {
  auto& all = Volumes();
  auto it = all.find(photos);
  if (it != all.end()) return it->second;
  fixtures::IpodLibrary lib(fixtures::IpodPhoto(), photos, {.writeAllSlots = false});
  const int albums = 20, per = photos / albums;
  for (int a = 0; a < albums; ++a) {
    std::vector<int> members;
    for (int k = 0; k < per; ++k) members.push_back((a * 7919 + k * 13) % photos);
    lib.AddAlbum("Album " + std::to_string(a + 1), members);
  }
  Volume v;
  v.folder = fixtures::MakeTempFolder("kp-bench-" + std::to_string(photos));
  lib.Write(v.folder);
  std::string setting;
  for (auto& [n, other] : all) setting += other.folder + ":";
  setting += v.folder;
  ::setenv("KESTROVA_VOLUMES", setting.c_str(), 1);
  for (int i = 0; i < fw::VolumeCount(); ++i)
    if (fw::Volume(i)->NativePath() == v.folder) v.index = i;
  v.databaseBytes = fw::FolderItem(v.folder + "/Photos/Photo Database").Length();
  v.bytes = v.databaseBytes +
            fw::FolderItem(v.folder + "/Photos/Thumbs/F1009_1.ithmb").Length();
  return all.emplace(photos, v).first->second;
}

fw::Ref<fw::FolderItem> Database(const Volume& v) {
  return fw::Volume(v.index)->Child("Photos")->Child("Photo Database");
}

void ReadDatabase(BuildListThread& loader, const Volume& v) {
  Module1::currentiPod = v.index;
  Module1::CancelList = false;
  loader.MakeSplitters();
  loader.ReadPhotoDatabase(*Database(v));
}

void Counters(benchmark::State& state, int64_t bytes, int photos) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["photos"] = photos;
  // Seconds per million photos, which reads as microseconds per photo.
  state.counters["us_per_photo"] = benchmark::Counter(static_cast<double>(state.iterations()) * photos * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadFloor(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    std::string db = fw::FolderItem(v.folder + "/Photos/Photo Database").ReadAll();
    std::string thumbs = fw::FolderItem(v.folder + "/Photos/Thumbs/F1009_1.ithmb").ReadAll();
    benchmark::DoNotOptimize(db.data());
    benchmark::DoNotOptimize(thumbs.data());
  }
  Counters(state, v.bytes, photos);
}

void BM_ReadFloorDatabase(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    std::string db = fw::FolderItem(v.folder + "/Photos/Photo Database").ReadAll();
    benchmark::DoNotOptimize(db.data());
  }
  Counters(state, v.databaseBytes, photos);
}

void BM_ReadDatabase(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    BuildListThread loader;
    ReadDatabase(loader, v);
    if (Module1::totalImages != photos || Module1::totalAlbums != 20) state.SkipWithError("library not read");
  }
  Counters(state, v.databaseBytes, photos);
}

void BM_CreateThumPics(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  BuildListThread loader;
  ReadDatabase(loader, v);
  for (auto _ : state) {
    loader.CreateThumPics();
    if (!Module1::aThumbnails(photos - 1)) state.SkipWithError("no thumbnail");
  }
  Counters(state, v.bytes, photos);
}

void BM_WholeLoad(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    BuildListThread loader;
    ReadDatabase(loader, v);
    loader.CreateThumPics();
    if (!Module1::aThumbnails(photos - 1)) state.SkipWithError("no thumbnail");
  }
  Counters(state, v.bytes, photos);
}

BENCHMARK(BM_ReadFloor)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloorDatabase)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatabase)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateThumPics)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoad)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The summary: each library size's floor, stages and whole load.
void PrintSummary(const BestTimeReporter& times) {
  std::printf("\n%8s %10s %10s %10s %10s %10s %8s %10s\n", "photos", "floor", "db floor", "database", "thumbs",
              "whole", "ratio", "us/photo");
  for (int photos : {1000, 10000, 50000}) {
    auto get = [&](const char* name) { return times.Best(name, photos); };
    const double floor = get("BM_ReadFloor"), whole = get("BM_WholeLoad");
    if (floor < 0 && whole < 0) continue;
    std::printf("%8d %10.2f %10.2f %10.2f %10.2f %10.2f %8.2f %10.2f\n", photos, floor, get("BM_ReadFloorDatabase"),
                get("BM_ReadDatabase"), get("BM_CreateThumPics"), whole,
                floor > 0 && whole > 0 ? whole / floor : 0.0, whole > 0 ? whole * 1e3 / photos : 0.0);
  }
  std::printf("(milliseconds, the fastest run of each or the median; ratio = whole load / floor)\n");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::Runtime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  std::string runtimeDir = fixtures::MakeTempFolder("kp-bench-runtime");
  ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  BestTimeReporter::RunWithSummary(argc, argv, PrintSummary);
  for (auto& [n, v] : Volumes()) fixtures::RemoveTree(v.folder);
  fixtures::RemoveTree(runtimeDir);
  return 0;
}

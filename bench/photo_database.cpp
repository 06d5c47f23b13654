// Loading a disk-mode iPod photo library of N photos (iPod photo generation:
// four stored versions per photo, 20 albums sharing the photos), against the
// floor of reading the same bytes from disk.
//
// The headline is a user's real case, the first load of a new process:
//   BM_FreshFloor       the Photo Database and the thumbnail .ithmb file read,
//                       in a new process, in chunks into one buffer (as cat does)
//   BM_FreshLoad        the whole load (both stages, as a load runs them), in a
//                       new process; each process times itself, from before the
//                       database is opened to the last thumbnail, so its start
//                       and the platform's are not counted
//   BM_FreshFloorPictures  the floor, and then the memory of the thumbnails the
//                       load makes (50 x 41 pixels each, in huge pages as the
//                       load takes it) written once: memory new to a process
//                       costs more than reading the files, and no load can
//                       make its thumbnails without it
// Each runs in 15 processes, one after the other, and gives their median:
// what memory new to a process costs varies much from one to the next.
// Then the same in this process, over and over, on a heap the earlier runs
// have warmed:
//   BM_ReadFloor        the two files, read in chunks into one reused buffer
//   BM_ReadFloorDatabase  the Photo Database alone, the same way (the reader's own floor)
//   BM_ReadDatabase     image records, stored versions, paths and albums
//   BM_CreateThumPics   all N thumbnails from their .ithmb file
//   BM_WholeLoad        both stages, as a load runs them
// With the console output a summary follows: per photo count the fastest
// run of each (the median when only aggregates are shown), and each load
// against its floor.
//
// Each library is written once, into a folder of its own, and found by that
// folder at every use: the volume list is the folders of every library
// written so far, so its order depends on which runs ran before.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BestTimeReporter.h"
#include "bench/ChunkedRead.h"
#include "bench/FreshProcess.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/PageMemory.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "ui/BuildListThread.h"
#include "ui/ProgressWindowMain.h"

namespace {

constexpr int kAlbums = 20;
constexpr const char* kThumbnailFile = "/Photos/Thumbs/F1009_1.ithmb";
constexpr const char* kDatabaseFile = "/Photos/Photo Database";

struct Volume {
  std::string folder;
  int64_t bytes = 0;          // of the files the load reads
  int64_t databaseBytes = 0;  // of the Photo Database alone
};

// One written volume per photo count, presented together through KESTROVA_VOLUMES.
std::map<int, Volume>& Volumes() {
  static std::map<int, Volume> v;
  return v;
}

// Writes a library of that many photos into folder.
void WriteLibrary(int photos, const std::string& folder) {
  fixtures::IpodLibrary lib(fixtures::IpodPhoto(), photos, {.writeAllSlots = false});
  const int per = photos / kAlbums;
  for (int a = 0; a < kAlbums; ++a) {
    std::vector<int> members;
    for (int k = 0; k < per; ++k) members.push_back((a * 7919 + k * 13) % photos);
    lib.AddAlbum("Album " + std::to_string(a + 1), members);
  }
  lib.Write(folder);
}

const Volume& VolumeFor(int photos) {
  auto& all = Volumes();
  auto it = all.find(photos);
  if (it != all.end()) return it->second;
  Volume v;
  v.folder = fixtures::MakeTempFolder("kp-bench-" + std::to_string(photos));
  WriteLibrary(photos, v.folder);
  std::string setting;
  for (auto& [n, other] : all) setting += other.folder + ":";
  setting += v.folder;
  ::setenv("KESTROVA_VOLUMES", setting.c_str(), 1);
  v.databaseBytes = fw::FolderItem(v.folder + kDatabaseFile).Length();
  v.bytes = v.databaseBytes + fw::FolderItem(v.folder + kThumbnailFile).Length();
  return all.emplace(photos, v).first->second;
}

// The volume index of a folder now; -1 when it is not listed.
int VolumeIndexOf(const std::string& folder) {
  for (int i = 0; i < fw::VolumeCount(); ++i)
    if (auto v = fw::Volume(i); v && v->NativePath() == folder) return i;
  return -1;
}

// The load's device: the volume of folder, by index and by mount point, as
// the device search leaves them. False when it is not listed.
bool ChooseVolume(const std::string& folder) {
  const int index = VolumeIndexOf(folder);
  if (index < 0) return false;
  Module1::currentiPod = index;
  Module1::currentiPodPath = folder;
  return true;
}

bool ReadDatabase(BuildListThread& loader, const std::string& folder) {
  if (!ChooseVolume(folder)) return false;
  Module1::CancelList = false;
  loader.MakeSplitters();
  loader.ReadPhotoDatabase(*fw::Volume(Module1::currentiPod)->Child("Photos")->Child("Photo Database"));
  return true;
}

bool Loaded(int photos) {
  return Module1::totalImages == photos && Module1::totalAlbums == kAlbums && Module1::aThumbnails.UBound() == photos - 1 &&
         Module1::aThumbnails(photos - 1) != nullptr;
}

std::vector<std::string> FloorFiles(const std::string& folder, bool thumbnails) {
  std::vector<std::string> files{folder + kDatabaseFile};
  if (thumbnails) files.push_back(folder + kThumbnailFile);
  return files;
}

void Counters(benchmark::State& state, int64_t bytes, int photos) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["photos"] = photos;
  // Seconds per million photos, which reads as microseconds per photo.
  state.counters["us_per_photo"] = benchmark::Counter(static_cast<double>(state.iterations()) * photos * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- A new process per run ------------------------------------------------------

// One run in a new process; its own time is the iteration's.
void Fresh(benchmark::State& state, const char* mode) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    const fresh::Result r = fresh::Run({mode, v.folder, std::to_string(photos)});
    if (!r.ok) {
      state.SkipWithError("the fresh process failed");
      break;
    }
    state.SetIterationTime(r.reportedMs / 1e3);
  }
  Counters(state, v.bytes, photos);
}

void BM_FreshFloor(benchmark::State& state) { Fresh(state, "floor"); }
void BM_FreshLoad(benchmark::State& state) { Fresh(state, "load"); }
void BM_FreshFloorPictures(benchmark::State& state) { Fresh(state, "pictures"); }

// The thumbnails' memory: a picture's bytes, on a line, for each photo,
// in memory new to the process, written once.
bool WritePictureMemory(int photos) {
  const size_t each = (size_t{50} * 41 * 4 + 63) & ~size_t{63}, bytes = each * static_cast<size_t>(photos);
  void* memory = fw::PageMemory::Allocate(bytes);
  if (!memory) return false;
  auto* p = static_cast<unsigned char*>(memory);
  for (size_t at = 0; at < bytes; at += each) std::memset(p + at, 0x5A, size_t{50} * 41 * 4);
  benchmark::DoNotOptimize(p);
  fw::PageMemory::Release(memory, bytes);
  return true;
}

// The child's side: one floor read or one load of the library in folder,
// timed; 0 when it went well. "write" only writes such a library, so that a
// load can be run by hand (under perf, say):
//   bench_photo_database --fresh write DIR 10000
//   perf record -g bench_photo_database --fresh load DIR 10000
int FreshChild(const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  const std::string& mode = args[0];
  const std::string& folder = args[1];
  const int photos = std::atoi(args[2].c_str());
  if (photos < kAlbums) return 2;
  if (mode == "write") {
    WriteLibrary(photos, folder);
    return 0;
  }
  if (mode == "floor" || mode == "pictures") {
    ChunkBuffer buffer;
    const auto start = std::chrono::steady_clock::now();
    if (ReadInChunks(FloorFiles(folder, true), buffer) <= 0) return 1;
    if (mode == "pictures" && !WritePictureMemory(photos)) return 1;
    fresh::Report(fresh::MillisecondsSince(start));
    return 0;
  }
  if (mode != "load") return 2;
  // The progress sheet is up before a load reads, as the loader shows it first.
  ProgressWindowMain::Instance();
  BuildListThread loader;
  const auto start = std::chrono::steady_clock::now();
  if (!ReadDatabase(loader, folder)) return 1;
  loader.CreateThumPics();
  const double ms = fresh::MillisecondsSince(start);
  if (!Loaded(photos)) return 1;
  fresh::Report(ms);
  return 0;
}

// --- In this process, warm ----------------------------------------------------------

void Floor(benchmark::State& state, bool thumbnails) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  const std::vector<std::string> files = FloorFiles(v.folder, thumbnails);
  ChunkBuffer buffer;
  const int64_t bytes = thumbnails ? v.bytes : v.databaseBytes;
  for (auto _ : state)
    if (ReadInChunks(files, buffer) != bytes) state.SkipWithError("files not read");
  Counters(state, bytes, photos);
}

void BM_ReadFloor(benchmark::State& state) { Floor(state, true); }
void BM_ReadFloorDatabase(benchmark::State& state) { Floor(state, false); }

void BM_ReadDatabase(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    BuildListThread loader;
    if (!ReadDatabase(loader, v.folder) || Module1::totalImages != photos || Module1::totalAlbums != kAlbums)
      state.SkipWithError("library not read");
  }
  Counters(state, v.databaseBytes, photos);
}

void BM_CreateThumPics(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  BuildListThread loader;
  if (!ReadDatabase(loader, v.folder)) state.SkipWithError("library not read");
  for (auto _ : state) {
    loader.CreateThumPics();
    if (!Loaded(photos)) state.SkipWithError("no thumbnail");
  }
  Counters(state, v.bytes, photos);
}

void BM_WholeLoad(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Volume& v = VolumeFor(photos);
  for (auto _ : state) {
    BuildListThread loader;
    if (!ReadDatabase(loader, v.folder)) state.SkipWithError("library not read");
    loader.CreateThumPics();
    if (!Loaded(photos)) state.SkipWithError("not loaded");
  }
  Counters(state, v.bytes, photos);
}

BENCHMARK(BM_FreshFloor)
    ->Arg(1000)->Arg(10000)->Arg(50000)
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshLoad)
    ->Arg(1000)->Arg(10000)->Arg(50000)
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshFloorPictures)
    ->Arg(1000)->Arg(10000)->Arg(50000)
    ->UseManualTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloorDatabase)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatabase)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateThumPics)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoad)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A figure of the summary; a dash for a run that did not run.
std::string Cell(double ms) {
  char text[32];
  if (ms < 0) return "-";
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

std::string Ratio(double a, double b) { return a > 0 && b > 0 ? Cell(a / b) : "-"; }

std::string PerPhoto(double ms, int photos) { return ms > 0 ? Cell(ms * 1e3 / photos) : "-"; }

// The summary: the first load of a new process against its floor, then the
// warm stages.
void PrintSummary(const BestTimeReporter& times) {
  std::printf("\nFirst load of a new process\n%8s %10s %10s %8s %10s %12s %8s\n", "photos", "floor", "load", "ratio",
              "us/photo", "+ pictures", "ratio");
  for (int photos : {1000, 10000, 50000}) {
    const double floor = times.Best("BM_FreshFloor", photos), load = times.Best("BM_FreshLoad", photos);
    const double pictures = times.Best("BM_FreshFloorPictures", photos);
    if (floor < 0 && load < 0) continue;
    std::printf("%8d %10s %10s %8s %10s %12s %8s\n", photos, Cell(floor).c_str(), Cell(load).c_str(),
                Ratio(load, floor).c_str(), PerPhoto(load, photos).c_str(), Cell(pictures).c_str(),
                Ratio(load, pictures).c_str());
  }
  std::printf("(+ pictures: the floor and the thumbnails' memory new to the process, written once)\n");
  std::printf("\nIn this process, warm\n%8s %10s %10s %10s %10s %10s %8s %10s\n", "photos", "floor", "db floor",
              "database", "thumbs", "whole", "ratio", "us/photo");
  for (int photos : {1000, 10000, 50000}) {
    auto get = [&](const char* name) { return times.Best(name, photos); };
    const double floor = get("BM_ReadFloor"), whole = get("BM_WholeLoad");
    if (floor < 0 && whole < 0) continue;
    std::printf("%8d %10s %10s %10s %10s %10s %8s %10s\n", photos, Cell(floor).c_str(),
                Cell(get("BM_ReadFloorDatabase")).c_str(), Cell(get("BM_ReadDatabase")).c_str(),
                Cell(get("BM_CreateThumPics")).c_str(), Cell(whole).c_str(), Ratio(whole, floor).c_str(),
                PerPhoto(whole, photos).c_str());
  }
  std::printf("(milliseconds, the fastest run of each or the median; ratio = load / floor)\n");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<std::string> freshArgs;
  const bool child = fresh::IsChild(argc, argv, freshArgs);
  // A child's volume list is its library alone.
  if (child && freshArgs.size() == 3) ::setenv("KESTROVA_VOLUMES", freshArgs[1].c_str(), 1);
  fw::GuiRuntime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  // The parent's runtime folder serves its children too: a load of a disk-mode
  // iPod never writes there.
  if (child) return FreshChild(freshArgs);
  std::string runtimeDir = fixtures::MakeTempFolder("kp-bench-runtime");
  ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  BestTimeReporter::RunWithSummary(argc, argv, PrintSummary);
  for (auto& [n, v] : Volumes()) fixtures::RemoveTree(v.folder);
  fixtures::RemoveTree(runtimeDir);
  return 0;
}

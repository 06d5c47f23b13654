// Loading an iOS device's photo library of N photos (a later system's
// Photos.sqlite with 50 synced albums, its album order and its
// 120x120.ithmb), against the floor of what the load cannot do without:
// the same two queries with the SQLite C API alone, the device fetch's copy
// of the thumbnail file, and reading the files it reads:
//   BM_Floor            both queries stepped through, every column the reader takes read;
//                       120x120.ithmb copied from the device folder as the fetch copies it;
//                       Photos.sqlite, assetsAlbumOrder and the copy read in chunks into
//                       one buffer; the copy deleted, as the load deletes its own
//   BM_SQLBuildList     the reader: both queries, the tables and the album order
//   BM_SQLCreateThumbPics  the thumbnail file fetched (a file copy here) and all N thumbnails
//   BM_WholeLoad        both stages, as a load runs them
// With the console output a summary follows: per photo count the fastest
// run of each (the median when only aggregates are shown), the whole load
// against the floor, and the time per photo (flat when the load is linear).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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
#include "bench/ChunkedRead.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/widgets/DialogScript.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "library/SQLPhotoLibraryReader.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/PhotosSqliteWriter.h"
#include "ui/BuildListThread.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kAlbums = 50;

struct Library {
  std::string runtime;  // XDG_RUNTIME_DIR of the load: its copies lie in kestrova-photo/PhotoData
  std::string photoData, ithmb;
  int64_t bytes = 0;
};

std::map<int, Library>& Libraries() {
  static std::map<int, Library> all;
  return all;
}

const Library& LibraryFor(int photos) {
  auto& all = Libraries();
  auto it = all.find(photos);
  if (it != all.end()) return it->second;
  using fixtures::PhotosSqliteWriter;
  PhotosSqliteWriter lib(fixtures::PhotosSystem::Later);
  for (int i = 0; i < photos; ++i) {
    fixtures::PhotosAsset a;
    a.uuid = PhotosSqliteWriter::Uuid(static_cast<uint32_t>(i));
    a.file = "IMG_" + std::to_string(i) + ".JPG";
    a.directory = "DCIM/" + std::to_string(100 + i / 1000) + "APPLE";
    a.thumbnailIndex = i;
    a.created = 300000000.0 + i * 61.5;
    a.modified = a.created + 10;
    lib.assets.push_back(a);
  }
  std::vector<fixtures::AlbumOrderEntry> order;
  for (int k = 0; k < kAlbums; ++k) {
    fixtures::PhotosAlbum album;
    album.uuid = PhotosSqliteWriter::Uuid(static_cast<uint32_t>(photos + k));
    album.title = "Album " + std::to_string(k + 1);
    album.cachedPhotosCount = photos / kAlbums;
    lib.albums.push_back(album);
    fixtures::AlbumOrderEntry entry{album.uuid, {}};
    for (int j = 0; j < photos / kAlbums; ++j)
      entry.assets.emplace_back(PhotosSqliteWriter::Uuid(static_cast<uint32_t>((k * 7919 + j * 13) % photos)),
                                (j * 37) % (photos / kAlbums) * 2);
    order.push_back(std::move(entry));
  }
  Library l;
  l.runtime = fixtures::MakeTempFolder("kp-bench-sqlite-" + std::to_string(photos));
  l.photoData = l.runtime + "/kestrova-photo/PhotoData";
  l.ithmb = l.runtime + "/device/120x120.ithmb";
  lib.Write(l.photoData + "/Photos.sqlite");
  fixtures::WriteFile(l.photoData + "/assetsAlbumOrder", fixtures::AlbumOrderPlist(order, fixtures::PlistFormat::Xml));
  {
    // One slot pattern per hundred photos keeps the writing quick; every slot is still read.
    std::vector<fixtures::Pattern> patterns;
    for (int i = 0; i < 100; ++i) patterns.push_back(fixtures::GradientPattern(static_cast<uint32_t>(i), 120, 120));
    const std::string hundred = fixtures::Ithmb120(patterns);
    std::string all;
    all.reserve(static_cast<size_t>(photos) * 28828);
    for (int i = 0; i < photos; i += 100) all.append(hundred, 0, static_cast<size_t>(std::min(100, photos - i)) * 28828);
    fixtures::WriteFile(l.ithmb, all);
  }
  l.bytes = fw::FolderItem(l.photoData + "/Photos.sqlite").Length() +
            fw::FolderItem(l.photoData + "/assetsAlbumOrder").Length() + fw::FolderItem(l.ithmb).Length();
  return all.emplace(photos, l).first->second;
}

// The bridge's copy of the thumbnail file, from the bench's device folder.
class BenchLoad : public BuildListThread {
 public:
  std::string device;

 protected:
  void FetchDeviceFile(const std::string& /*devicePath*/, const fw::FolderItem& local) override {
    fw::FolderItem(device).CopyFileTo(local);
  }
};

void Use(const Library& l) {
  ::setenv("XDG_RUNTIME_DIR", l.runtime.c_str(), 1);
  MobileDevice::connected = MobileDevice::databaseReady = MobileDevice::PhotoLibraryIsSQL = true;
  Module1::CancelList = false;
}

void ReadLibrary(BenchLoad& load, const Library& l) {
  Use(l);
  fw::FolderItem file(l.photoData + "/Photos.sqlite");
  load.SQLBuildList(&file);
}

void Counters(benchmark::State& state, int64_t bytes, int photos) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["photos"] = photos;
  state.counters["us_per_photo"] = benchmark::Counter(static_cast<double>(state.iterations()) * photos * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The two queries as SQLite runs them, each row's columns read as the reader reads them.
int64_t RunQueries(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  int64_t rows = 0;
  for (const std::string& sql : {SQLPhotoLibraryReader::PhotoQuery(33), SQLPhotoLibraryReader::AlbumQuery()}) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) break;
    const int n = sqlite3_column_count(s);
    std::vector<int> columns;
    for (const char* name : {"ZDATECREATED", "ZMODIFICATIONDATE", "ZFILENAME", "ZDIRECTORY", "ZTHUMBNAILINDEX", "ZHEIGHT",
                             "ZWIDTH", "ZUUID", "ZADDITIONALATTRIBUTES", "ZTITLE"})
      for (int c = 0; c < n; ++c)
        if (std::strcmp(sqlite3_column_name(s, c), name) == 0) columns.push_back(c);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c : columns) {
        const unsigned char* text = sqlite3_column_text(s, c);
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
      }
      ++rows;
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return rows;
}

void BM_Floor(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Library& l = LibraryFor(photos);
  ChunkBuffer buffer;
  fw::FolderItem copy(l.runtime + "/floor-120x120.ithmb");
  const std::vector<std::string> files{l.photoData + "/Photos.sqlite", l.photoData + "/assetsAlbumOrder",
                                       copy.NativePath()};
  for (auto _ : state) {
    if (RunQueries(l.photoData + "/Photos.sqlite") != photos + kAlbums) state.SkipWithError("queries failed");
    if (!fw::FolderItem(l.ithmb).CopyFileTo(copy)) state.SkipWithError("no copy");
    if (ReadInChunks(files, buffer) != l.bytes) state.SkipWithError("files not read");
    copy.Delete();
  }
  Counters(state, l.bytes, photos);
}

void BM_SQLBuildList(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Library& l = LibraryFor(photos);
  for (auto _ : state) {
    BenchLoad load;
    ReadLibrary(load, l);
    if (Module1::totalImages != photos || Module1::totalAlbums != kAlbums + 1 || Module1::aAlbumInfo(1) == 0)
      state.SkipWithError("library not read");
  }
  Counters(state, l.bytes, photos);
}

void BM_SQLCreateThumbPics(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Library& l = LibraryFor(photos);
  BenchLoad load;
  load.device = l.ithmb;
  ReadLibrary(load, l);
  for (auto _ : state) {
    load.SQLCreateThumbPics();
    if (!Module1::aThumbnails(photos - 1)) state.SkipWithError("no thumbnail");
  }
  Counters(state, l.bytes, photos);
}

void BM_WholeLoad(benchmark::State& state) {
  const int photos = static_cast<int>(state.range(0));
  const Library& l = LibraryFor(photos);
  for (auto _ : state) {
    BenchLoad load;
    load.device = l.ithmb;
    ReadLibrary(load, l);
    load.SQLCreateThumbPics();
    if (Module1::totalImages != photos || !Module1::aThumbnails(photos - 1) || Module1::aAlbumInfo(kAlbums) == 0)
      state.SkipWithError("not loaded");
  }
  Counters(state, l.bytes, photos);
}

BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLBuildList)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLCreateThumbPics)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoad)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The summary: each library size's floor, stages and whole load.
void PrintSummary(const BestTimeReporter& times) {
  std::printf("\n%8s %10s %10s %10s %10s %8s %10s\n", "photos", "floor", "reader", "thumbs", "whole", "ratio",
              "us/photo");
  for (int photos : {1000, 10000, 50000}) {
    auto get = [&](const char* name) { return times.Best(name, photos); };
    const double floor = get("BM_Floor"), whole = get("BM_WholeLoad");
    if (floor < 0 && whole < 0) continue;
    std::printf("%8d %10.2f %10.2f %10.2f %10.2f %8.2f %10.2f\n", photos, floor, get("BM_SQLBuildList"),
                get("BM_SQLCreateThumbPics"), whole, floor > 0 && whole > 0 ? whole / floor : 0.0,
                whole > 0 ? whole * 1e3 / photos : 0.0);
  }
  std::printf("(milliseconds, the fastest run of each or the median; ratio = whole load / floor)\n");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::GuiRuntime runtime(argc, argv);
  fw::testing::DialogScript::Install();
  // The main window deletes the temporary working files when it opens: it
  // opens here, on a folder of its own, not under the first library's copies.
  const std::string windowRuntime = fixtures::MakeTempFolder("kp-bench-sqlite-window");
  ::setenv("XDG_RUNTIME_DIR", windowRuntime.c_str(), 1);
  MainWindow::Instance().FindiPodTimer.SetMode(fw::Timer::ModeOff);
  BestTimeReporter::RunWithSummary(argc, argv, PrintSummary);
  for (auto& [n, l] : Libraries()) fixtures::RemoveTree(l.runtime);
  fixtures::RemoveTree(windowRuntime);
  return 0;
}

// libFuzzer target: arbitrary bytes as an iOS device's copied Photos.sqlite
// and its album order, through the iOS photo library reader. It links the
// readers alone: no window, no GUI platform. The reader may end with its own
// messages; anything else (a crash, a read out of bounds, a leak, a hang) is
// a finding.
//
// Input: a little-endian 32-bit length, that many bytes of Photos.sqlite,
// then the bytes of assetsAlbumOrder. An input whose length does not fit is
// a Photos.sqlite alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/FolderItem.h"
#include "library/LibraryTables.h"
#include "library/Module1.h"
#include "library/ProgressSink.h"
#include "library/SQLPhotoLibraryReader.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/QuietSink.h"

namespace {

using fixtures::QuietSink;

std::string g_folder;

void RemoveFolder() { fixtures::RemoveTree(g_folder); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_folder = fixtures::MakeTempFolder("kp-fuzz-photos-sqlite");
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string library(reinterpret_cast<const char*>(data), size), order;
  if (size >= 4) {
    uint32_t length;
    std::memcpy(&length, data, 4);
    if (length <= size - 4) {
      library.assign(reinterpret_cast<const char*>(data) + 4, length);
      order.assign(reinterpret_cast<const char*>(data) + 4 + length, size - 4 - length);
    }
  }
  // Every input alone: no -wal or -shm of an earlier one beside it.
  const std::string path = g_folder + "/Photos.sqlite", orderPath = g_folder + "/assetsAlbumOrder";
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
  fixtures::WriteFile(path, library);
  if (order.empty()) ::unlink(orderPath.c_str());
  else fixtures::WriteFile(orderPath, order);

  // Every input alone: fresh tables, and the flags as at program start.
  Module1::ResetToStartValues();
  LibraryTables tables;
  QuietSink sink;
  // Bounds of a fuzzing run: far above what a seed needs, low enough that
  // every input ends well inside the time limit.
  SQLPhotoLibraryReader::Limits limits;
  limits.photos = 200000;
  limits.albumCells = int64_t{1} << 24;
  limits.instructions = 20'000'000;
  SQLPhotoLibraryReader reader(sink, limits, tables);
  fw::FolderItem file(path), albumOrder(orderPath);
  reader.Read(&file, &albumOrder);
  return 0;
}

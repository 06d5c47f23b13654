// libFuzzer target: arbitrary bytes as a disk-mode iPod's Photo Database and
// its thumbnail file, through the image records, the album records and the
// thumbnail stage. It links the readers alone: no window, no GUI platform.
// The stages may end with the loader's own failures; anything else (a crash,
// a read out of bounds, a leak, a hang) is a finding.
//
// Input: a little-endian 32-bit length, that many bytes of database, then
// the bytes of the .ithmb file its thumbnail paths name. An input whose
// length does not fit is a database alone (as the kept findings are).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/FolderItem.h"
#include "library/LibraryTables.h"
#include "library/Module1.h"
#include "library/PhotoDatabaseReader.h"
#include "library/PhotoPath.h"
#include "library/ProgressSink.h"
#include "library/ThumbnailLoader.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/QuietSink.h"

namespace {

using fixtures::QuietSink;

int g_volume = -1;
std::string g_folder, g_runtime;

void RemoveFolders() {
  fixtures::RemoveTree(g_folder);
  fixtures::RemoveTree(g_runtime);
}

// The fixture's own thumbnail files, by path, as they were written.
std::map<std::string, std::string> g_original;

// The thumbnail bytes go into each file of the Thumbs folder that the
// database names (a few at most), and nowhere else; the paths written.
std::set<std::string> WriteThumbnailFiles(const LibraryTables& tables, const std::string& ithmb) {
  fw::Ref<fw::FolderItem> photos = PhotoPath::PhotosFolder(*fw::Volume(g_volume));
  const std::string thumbs = g_folder + "/Photos/Thumbs";
  std::set<std::string> written;
  for (int32_t i = 0; i < tables.totalImages && written.size() < 4; ++i) {
    fw::Ref<fw::FolderItem> f = PhotoPath::ThumbnailFile(*photos, tables.aThumbFile(i));
    if (!f || f->Parent()->NativePath() != thumbs || !written.insert(f->NativePath()).second) continue;
    // A name the file system does not take (too long, say) is the reader's
    // case of a missing file, not the harness's failure.
    try {
      fixtures::WriteFile(f->NativePath(), ithmb);
    } catch (const std::exception&) {
      written.erase(f->NativePath());
    }
  }
  return written;
}

// Puts the volume back as the fixture wrote it, so that every input runs
// alone and a finding replays from its own bytes.
void RestoreThumbnailFiles(const std::set<std::string>& written) {
  for (const std::string& path : written) {
    auto it = g_original.find(path);
    if (it != g_original.end()) fixtures::WriteFile(path, it->second);
    else ::unlink(path.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_folder = fixtures::MakeTempFolder("kp-fuzz-volume");
  g_runtime = fixtures::MakeTempFolder("kp-fuzz-runtime");
  std::atexit(RemoveFolders);
  fixtures::IpodLibrary lib(fixtures::IpodVideo(), 2, {.writeAllSlots = false});
  lib.Write(g_folder);
  for (const auto& [name, file] : lib.files) g_original[g_folder + "/Photos/Thumbs/" + name] = file.Bytes();
  ::setenv("XDG_RUNTIME_DIR", g_runtime.c_str(), 1);
  ::setenv("KESTROVA_VOLUMES", g_folder.c_str(), 1);
  for (int i = 0; i < fw::VolumeCount(); ++i)
    if (fw::Volume(i)->NativePath() == g_folder) g_volume = i;
  return g_volume >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string database(reinterpret_cast<const char*>(data), size), ithmb;
  if (size >= 4) {
    uint32_t length;
    std::memcpy(&length, data, 4);
    if (length <= size - 4) {
      database.assign(reinterpret_cast<const char*>(data) + 4, length);
      ithmb.assign(reinterpret_cast<const char*>(data) + 4 + length, size - 4 - length);
    }
  }

  // Every input alone: fresh tables, and the flags as at program start.
  Module1::ResetToStartValues();
  Module1::currentiPod = g_volume;
  LibraryTables tables;
  QuietSink sink;
  PhotoDatabaseReader reader(sink, StoredFormatTable::Standard(), tables);
  reader.MakeSplitters();
  try {
    if (reader.ReadImageRecordBytes(std::move(database)) && !Module1::CancelList) reader.ReadAlbumRecords();
  } catch (const fw::OutOfBoundsException&) {
    // More records than their list counts: the run's own failure.
    return 0;
  }
  Module1::CancelList = false;
  const std::set<std::string> written = ithmb.empty() ? std::set<std::string>() : WriteThumbnailFiles(tables, ithmb);
  ThumbnailLoader thumbnails(sink, nullptr, StoredFormatTable::Standard(), tables);
  thumbnails.CreateThumPics();
  RestoreThumbnailFiles(written);
  return 0;
}

// libFuzzer target: arbitrary bytes as a disk-mode iPod's Photo Database,
// through the image records, the album records and the thumbnail stage. The
// stages may end with the loader's own failures; anything else is a finding.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/Application.h"
#include "framework/DialogScript.h"
#include "framework/Exceptions.h"
#include "framework/FolderItem.h"
#include "library/BuildListThread.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"

namespace {

class FuzzLoader : public BuildListThread {
 protected:
  void YieldStep() override {}
};

int g_volume = -1;
std::string g_folder, g_runtime;

void RemoveFolders() {
  fixtures::RemoveTree(g_folder);
  fixtures::RemoveTree(g_runtime);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static fw::Runtime runtime(*argc, *argv);
  fw::testing::DialogScript::Install();
  // A volume with real thumbnail files, so that paths in the input can name them.
  g_folder = fixtures::MakeTempFolder("kp-fuzz-volume");
  g_runtime = fixtures::MakeTempFolder("kp-fuzz-runtime");
  std::atexit(RemoveFolders);
  fixtures::IpodLibrary lib(fixtures::IpodVideo(), 2, {.writeAllSlots = false});
  lib.Write(g_folder);
  ::setenv("XDG_RUNTIME_DIR", g_runtime.c_str(), 1);
  ::setenv("KESTROVA_VOLUMES", g_folder.c_str(), 1);
  for (int i = 0; i < fw::VolumeCount(); ++i)
    if (fw::Volume(i)->NativePath() == g_folder) g_volume = i;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Module1::ResetToStartValues();
  Module1::currentiPod = g_volume;
  fw::testing::DialogScript::Clear();
  FuzzLoader loader;
  loader.MakeSplitters();
  try {
    if (loader.ReadImageRecordBytes(std::string(reinterpret_cast<const char*>(data), size)) && !Module1::CancelList)
      loader.ReadAlbumRecords();
  } catch (const fw::OutOfBoundsException&) {
    // More records than their list counts: the run's own failure.
    return 0;
  }
  Module1::CancelList = false;
  loader.CreateThumPics();
  return 0;
}

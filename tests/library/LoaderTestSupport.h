#pragma once
// What the loader tests share: a loader whose yields can be watched, a
// fixture volume presented as a mounted iPod, and expected colours worked
// out from the fixture's patterns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/DialogScript.h"
#include "framework/FolderItem.h"
#include "framework/Picture.h"
#include "framework/Thread.h"
#include "library/BuildListThread.h"
#include "library/Module1.h"
#include "library/ProgressWindowMain.h"
#include "tests/fixtures/IpodLibrary.h"

namespace loadertest {

class TestLoader : public BuildListThread {
 public:
  std::function<void()> onYield;
  std::function<void(const std::string&, const fw::FolderItem&)> onFetch;
  int yields = 0;

 protected:
  void YieldStep() override {
    ++yields;
    if (onYield) onYield();
  }
  void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) override {
    if (onFetch) onFetch(devicePath, local);
  }
};

// A fresh temporary folder presented as a mounted volume.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    fw::testing::DialogScript::Clear();
    folder = fixtures::MakeTempFolder("kp-loader");
    runtime = fixtures::MakeTempFolder("kp-runtime");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime = old != nullptr;
    oldRuntime = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("KESTROVA_VOLUMES", folder.c_str(), 1);
    volume = -1;
    for (int i = 0; i < fw::VolumeCount(); ++i)
      if (fw::Volume(i)->NativePath() == folder) volume = i;
    ASSERT_GE(volume, 0);
    Module1::currentiPod = volume;
    Module1::iPodFound = true;
  }
  void TearDown() override {
    // Each test starts with a fresh sheet, as after a load that closed it.
    if (ProgressWindowMain::Exists()) ProgressWindowMain::Instance().Close();
    fw::Thread::Sleep(0);
    ::unsetenv("KESTROVA_VOLUMES");
    if (hadRuntime) ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    Module1::ResetToStartValues();
    fixtures::RemoveTree(folder);
    fixtures::RemoveTree(runtime);
  }

  void Present(const fixtures::IpodLibrary& lib) { lib.Write(folder); }
  void PresentDatabase(const std::string& bytes) { fixtures::WriteFile(folder + "/Photos/Photo Database", bytes); }

  fw::Ref<fw::FolderItem> DatabaseFile() const {
    return fw::Volume(volume)->Child("Photos")->Child("Photo Database");
  }
  // The Photo Database stages, as the run calls them.
  void Load() {
    loader.MakeSplitters();
    loader.ReadPhotoDatabase(*DatabaseFile());
  }

  static std::vector<std::string> Messages() { return fw::testing::DialogScript::Messages(); }

  std::string folder, runtime, oldRuntime;
  bool hadRuntime = false;
  int volume = -1;
  TestLoader loader;
};

// Channel widening as the decoders define it: floor(c * 255 / max).
inline uint32_t Widen565(uint16_t w) {
  uint32_t r = ((w >> 11) & 31) * 255 / 31, g = ((w >> 5) & 63) * 255 / 63, b = (w & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}
inline uint32_t Widen555(uint16_t w) {
  uint32_t r = ((w >> 10) & 31) * 255 / 31, g = ((w >> 5) & 31) * 255 / 31, b = (w & 31) * 255 / 31;
  return (r << 16) | (g << 8) | b;
}

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace loadertest

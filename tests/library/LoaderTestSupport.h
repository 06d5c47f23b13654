#pragma once
// What the reader tests share: the readers with a sink that records what
// they tell (texts, bar, messages, yields), a fixture volume presented as a
// mounted iPod, and expected colours worked out from the fixture's patterns.
// No window and no GUI platform: the readers run as they do in the fuzzer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/FolderItem.h"
#include "framework/paint/Picture.h"
#include "library/DeviceFileSource.h"
#include "library/Module1.h"
#include "library/PhotoDatabaseReader.h"
#include "library/ProgressSink.h"
#include "library/ThumbnailLoader.h"
#include "tests/fixtures/IpodLibrary.h"

namespace loadertest {

// The sheet as the readers left it: the last texts and bar values, every
// message in order, and the yields.
class RecordingSink : public ProgressSink {
 public:
  std::string stage = "Idle", part = "Idle";
  int maximum = 100, value = 0;
  std::vector<std::string> messages;
  int yields = 0;
  std::function<void()> onYield;

  void SetStage(const std::string& text) override { stage = text; }
  void SetPart(const std::string& text) override { part = text; }
  void SetMaximum(int m) override { maximum = m; }
  void SetValue(int v) override { value = v; }
  void Step(int v) override { value = v; }
  void Message(const std::string& text) override { messages.push_back(text); }
  void Yield() override {
    ++yields;
    if (onYield) onYield();
  }
};

class FakeDevice : public DeviceFileSource {
 public:
  std::function<void(const std::string&, const fw::FolderItem&)> onFetch;
  void FetchDeviceFile(const std::string& devicePath, const fw::FolderItem& local) override {
    if (onFetch) onFetch(devicePath, local);
  }
};

// The stages as a load calls them, on one recording sink.
class TestLoader {
 public:
  explicit TestLoader(const StoredFormatTable& formats = StoredFormatTable::Standard())
      : reader(sink, formats), thumbnails(sink, &device, formats) {}

  void MakeSplitters() { reader.MakeSplitters(); }
  bool ReadImageRecords(const fw::FolderItem& file) { return reader.ReadImageRecords(file); }
  bool ReadImageRecordBytes(std::string bytes) { return reader.ReadImageRecordBytes(std::move(bytes)); }
  void ReadAlbumRecords() { reader.ReadAlbumRecords(); }
  void ReadPhotoDatabase(const fw::FolderItem& file) { reader.ReadPhotoDatabase(file); }
  void CreateThumPics() { thumbnails.CreateThumPics(); }
  void DeleteThumbFiles() { thumbnails.DeleteThumbFiles(); }

  RecordingSink sink;
  FakeDevice device;
  PhotoDatabaseReader reader;
  ThumbnailLoader thumbnails;
  std::function<void()>& onYield = sink.onYield;
  std::function<void(const std::string&, const fw::FolderItem&)>& onFetch = device.onFetch;
  int& yields = sink.yields;
};

// A fresh temporary folder presented as a mounted volume.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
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

  const std::vector<std::string>& Messages() const { return loader.sink.messages; }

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

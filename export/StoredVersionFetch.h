#pragma once
// Fetching one stored version of a photo and turning it into a picture, from
// whichever source serves the device being read: an iOS device directly over
// the bridge, an iOS device through the device tool, or a disk-mode iPod's
// volume. The preview, Quick Save and the copy run each choose the version
// and then run it here. Nothing is cached: every call fetches again.
//
// One fetch runs at a time: the device tool serves one request at a time,
// and a fetch that waits for it lets the event loop (and so another caller)
// run. A fetch asked for on the event loop while another runs is refused
// (busy); one asked for on a cooperative thread waits its turn.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "framework/core/Array.h"
#include "framework/core/FolderItem.h"
#include "framework/core/MemoryBlock.h"
#include "framework/core/Object.h"
#include "framework/paint/Picture.h"
#include "export/TemporaryFetchFile.h"

enum class StoredVersionKind { None, TVOutput, Screen, HighResolution, FullResolution };

// How a fetch ended.
enum class FetchOutcome {
  Picture,     // a picture: decoded, opened, or the missing-file picture (it may be nil
               // when the decoder or the picture reader made none)
  NoPicture,   // bytes were asked for and gave no picture
  NotFetched,  // the version is absent or its source is missing
};

struct FetchedVersion {
  FetchOutcome outcome = FetchOutcome::NotFetched;
  fw::Ref<fw::Picture> picture;
  // The picture stands in for a whole file that could not be had: it shows
  // the version's title and "Not Found".
  bool placeholder = false;
  // The device tool did not answer within its time limit.
  bool timedOut = false;
  // Another fetch was under way: nothing was done.
  bool busy = false;
  // The whole file of a high-resolution version, while it is referenced.
  fw::Ref<TemporaryFetchFile> file;
};

class StoredVersionFetch {
 public:
  // The size menu's names of the versions.
  static constexpr const char* kTVOutput = "TV output";
  static constexpr const char* kScreen = "iPod Screen";
  static constexpr const char* kHighResolution = "High Resolution";
  static constexpr const char* kFullResolution = "Full Resolution";
  // The largest whole file the device tool is asked for.
  static constexpr int32_t kWholeFileLimit = 33554432;

  // base: the start of the names of this caller's temporary fetch files.
  explicit StoredVersionFetch(std::string base = "Kva_Temp_Buffer_Item") : base_(std::move(base)) {}

  // How long a wait for the device tool may last before the fetch fails.
  int deviceToolTimeoutMs = 60000;

  // The preview's choice: the first version the photo has whose name is
  // name (without regard to case); None when there is none.
  static StoredVersionKind ChooseVersion(int32_t photo, const std::string& name);

  // Runs the version's steps for photo.
  FetchedVersion Fetch(int32_t photo, StoredVersionKind kind);

  // A fetch is under way.
  static bool Busy() { return active_ > 0; }

  // --- The steps ----------------------------------------------------------
  // The file whose existence allows the version to be fetched; nil when none.
  fw::Ref<fw::FolderItem> VersionSource(StoredVersionKind kind, int32_t photo);
  // The disk-mode file of a stored path below the Photos folder of the iPod
  // being read; nil when no iPod volume is being read, it is gone, or the
  // path is refused. The Photos folder and each path are looked up once per
  // fetcher: a copy run resolves thousands of paths below one folder.
  fw::Ref<fw::FolderItem> DiskModeFile(const std::string& stored);
  // The device path of a stored path: "/Photos" and the path with "/" for ":".
  static std::string DevicePath(const std::string& stored);

  // The slice a record names (column 2 bytes at offset column 1), the block
  // set little-endian; nothing when no source gave all of it. The TV
  // version never asks the device tool.
  std::optional<fw::MemoryBlock> FetchVersionSlice(const fw::Array2D<int32_t>& record,
                                                   const fw::Array<std::string>& stored, int32_t photo,
                                                   bool allowTool, bool& timedOut);
  // A whole file into a temporary fetch file of its own; nil when nothing
  // was fetched (a disk-mode iPod fetches nothing).
  fw::Ref<TemporaryFetchFile> FetchVersionFile(const std::string& stored, bool& timedOut);
  // Lets the event loop run until the device tool's reply clears its wait
  // flag or the run is cancelled; false when the time limit passed first.
  bool WaitForDeviceTool();

  // A screen slice by its byte size (and format number, where two share a
  // size); nil when no screen row has the size or the block is too short.
  static fw::Ref<fw::Picture> DecodeScreenVersion(fw::MemoryBlock& block, int32_t byteSize, int32_t formatId);
  // A TV-output slice by its content and the photo's other versions.
  static fw::Ref<fw::Picture> DecodeTVVersion(fw::MemoryBlock& block, int32_t photo);
  // 2048 x 1500, black, title and "Not Found" in white, each line centred.
  static fw::Ref<fw::Picture> MissingFilePicture(const std::string& title);

 private:
  FetchedVersion FetchTV(int32_t photo);
  FetchedVersion FetchScreen(int32_t photo);
  FetchedVersion FetchHighResolution(int32_t photo);
  FetchedVersion FetchFullResolution(int32_t photo);
  std::optional<fw::MemoryBlock> SliceFromTool(const std::string& devicePath, int32_t offset, int32_t length,
                                               bool& timedOut);

  std::string base_;
  // The volume whose Photos folder is held, the folder and its real path.
  std::string volumeRoot_;
  fw::Ref<fw::FolderItem> photos_;
  std::string photosReal_;
  std::map<std::string, fw::Ref<fw::FolderItem>> resolved_;
  static inline int active_ = 0;
};

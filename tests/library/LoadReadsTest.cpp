// What a disk-mode load reads: the Photo Database and the thumbnail files of
// its photos, each byte of them at most once, and nothing else. On an iPod
// the device's own read speed is the floor of a load, so a byte read twice
// or a file read for nothing costs the user directly. Counted by the kernel
// (the bytes every read of this process returned, /proc/self/io's rchar),
// so no way of reading escapes the count.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "framework/core/System.h"

namespace {

using fixtures::IpodLibrary;
using loadertest::LoaderTest;

// The bytes this process has read so far; -1 where the kernel does not tell.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

struct LoadCase {
  const char* name;
  fixtures::Generation (*generation)();
  int photos;
  int photosPerFile;  // 0: one thumbnail file
};

class LoadReadsTest : public LoaderTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadReadsTest, ReadsTheDatabaseAndTheThumbnailFilesOnceAndNothingElse) {
  const LoadCase& c = GetParam();
  IpodLibrary lib(c.generation(), c.photos, {.writeAllSlots = false, .photosPerFile = c.photosPerFile});
  lib.AddLibraryAlbum();
  Present(lib);
  if (BytesRead() < 0) GTEST_SKIP() << "this kernel keeps no count of the bytes read";
  // The device being read, by its mount point, as the run leaves it: the
  // volume list (the search's business, not the load's) is not read again.
  Module1::currentiPodPath = folder;

  const fw::FolderItem file(folder + "/Photos/Photo Database");
  const int64_t database = SizeOf(file.NativePath());
  const int32_t thumbnailFormat = lib.FormatOfRole(fixtures::Role::Thumbnail)->formatId;
  int64_t thumbnails = 0, files = 0;
  for (const auto& [name, file] : lib.files) {
    if (name.rfind("F" + std::to_string(thumbnailFormat) + "_", 0) != 0) continue;
    thumbnails += SizeOf(folder + "/Photos/Thumbs/" + name);
    ++files;
  }
  ASSERT_GT(thumbnails, 0);
  ASSERT_EQ(files, c.photosPerFile > 0 ? (c.photos + c.photosPerFile - 1) / c.photosPerFile : 1);

  // What reading the count itself adds, so that only the load is counted.
  const int64_t a = BytesRead(), b = BytesRead();
  const int64_t counting = b - a;
  // The memory check before the tables are made reads the kernel's own
  // figures, not the device: what one look at them reads is left out too.
  const int64_t c0 = BytesRead();
  (void)fw::System::AvailableMemory();
  const int64_t memoryCheck = BytesRead() - c0 - counting;
  const int64_t before = BytesRead();
  loader.MakeSplitters();
  loader.ReadPhotoDatabase(file);
  loader.CreateThumPics();
  const int64_t read = BytesRead() - before - counting - memoryCheck;

  ASSERT_EQ(Module1::totalImages, c.photos);
  ASSERT_TRUE(Module1::aThumbnails(c.photos - 1));
  EXPECT_TRUE(Messages().empty());
  // Every byte of both files is needed (the thumbnail files hold only slots),
  // and no byte more than once.
  EXPECT_EQ(read, database + thumbnails) << "database " << database << ", thumbnail files " << thumbnails;
}

const LoadCase kCases[] = {
    {"PhotoOneFile", &fixtures::IpodPhoto, 3000, 0},
    {"PhotoSeveralFiles", &fixtures::IpodPhoto, 3000, 700},
    {"Video", &fixtures::IpodVideo, 2000, 0},
    {"Nano", &fixtures::IpodNano, 2000, 0},
    {"Classic", &fixtures::IpodClassic, 1000, 0},
};

INSTANTIATE_TEST_SUITE_P(Generations, LoadReadsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace

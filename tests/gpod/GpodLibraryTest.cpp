// Photo libraries that libgpod wrote, one per iPod model, read the way a
// disk-mode load reads them: the photos and albums, the record each view of
// a photo keeps, and the pictures decoded from the slots libgpod filled.
// What libgpod wrote comes from each volume's expected.txt (see
// write_gpod_libraries.c); the photos are known colours, so a slot decoded
// in the wrong byte order, turn or layout shows up as the wrong colour.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/CopyRun.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"
#include "imaging/StoredFormatTable.h"
#include "library/Module1.h"
#include "library/PhotoDatabaseReader.h"
#include "library/ProgressSink.h"
#include "library/ThumbnailLoader.h"
#include "tests/fixtures/QuietSink.h"

namespace {

// --- What libgpod wrote ------------------------------------------------------------

struct Version {
  int32_t formatId = 0, offset = 0, byteSize = 0, width = 0, height = 0, vPad = 0, hPad = 0, altByteSize = 0;
  std::string path;  // as stored, ":Thumbs:F1009_1.ithmb"
};

struct Photo {
  uint32_t id = 0;
  std::string colour;  // "rrggbb", or "quarters": red, green above blue, white
  std::vector<Version> versions;
};

struct Album {
  int type = 0;
  std::vector<uint32_t> ids;
  std::string name;
};

struct Written {
  std::string volume;
  std::vector<Photo> photos;
  std::vector<Album> albums;

  const Version* Of(int photo, int32_t formatId) const {
    for (const Version& v : photos[photo].versions)
      if (v.formatId == formatId) return &v;
    return nullptr;
  }
};

std::string VolumeFolder(const std::string& model) { return std::string(KESTROVA_GPOD_LIBRARIES) + "/" + model; }

Written ReadExpected(const std::string& model) {
  Written w;
  w.volume = VolumeFolder(model);
  std::ifstream in(w.volume + "/expected.txt");
  EXPECT_TRUE(in) << "no expected.txt in " << w.volume;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    int index = 0;
    if (kind == "photo") {
      Photo p;
      s >> index >> p.id >> p.colour;
      if (static_cast<int>(w.photos.size()) <= index) w.photos.resize(index + 1);
      w.photos[index].id = p.id;
      w.photos[index].colour = p.colour;
    } else if (kind == "version") {
      Version v;
      s >> index >> v.formatId >> v.offset >> v.byteSize >> v.width >> v.height >> v.vPad >> v.hPad >>
          v.altByteSize >> v.path;
      if (static_cast<int>(w.photos.size()) <= index) w.photos.resize(index + 1);
      w.photos[index].versions.push_back(v);
    } else if (kind == "album") {
      Album a;
      int count = 0;
      std::string ids;
      s >> index >> a.type >> count >> ids;
      std::getline(s >> std::ws, a.name);
      std::istringstream list(ids);
      for (std::string id; std::getline(list, id, ',');)
        if (id != "-") a.ids.push_back(static_cast<uint32_t>(std::stoul(id)));
      EXPECT_EQ(static_cast<int>(a.ids.size()), count) << line;
      w.albums.push_back(a);
    }
  }
  return w;
}

// The bytes of a stored version, read from its file below the volume's Photos folder.
std::string SlotBytes(const Written& w, const std::string& storedPath, int64_t offset, int64_t size) {
  std::string relative = storedPath;
  for (char& c : relative)
    if (c == ':') c = '/';
  std::ifstream in(w.volume + "/Photos" + relative, std::ios::binary);
  if (!in) return {};
  in.seekg(offset);
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// --- Colours -------------------------------------------------------------------------

uint32_t PixelOf(const fw::Picture& pic, int x, int y) { return pic.RGBSurface().Pixel(x, y) & 0xFFFFFF; }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// The photo's colour in the middle of the picture; for the quarters, each
// quarter's colour halfway between the middle and the corners, inside the
// area the photo covers whatever the padding.
void ExpectShowsPhoto(const fw::Picture& pic, const Photo& photo, int tolerance) {
  const int w = pic.Width(), h = pic.Height();
  if (photo.colour == "quarters") {
    const struct {
      double x, y;
      uint32_t want;
      const char* where;
    } kSpots[] = {{0.3, 0.3, 0xFF0000, "top left"},
                  {0.7, 0.3, 0x00FF00, "top right"},
                  {0.3, 0.7, 0x0000FF, "bottom left"},
                  {0.7, 0.7, 0xFFFFFF, "bottom right"}};
    for (const auto& spot : kSpots) {
      const uint32_t got = PixelOf(pic, int(w * spot.x), int(h * spot.y));
      EXPECT_TRUE(Near(got, spot.want, tolerance))
          << std::hex << spot.where << " is " << got << ", should be " << spot.want;
    }
    return;
  }
  const uint32_t want = static_cast<uint32_t>(std::stoul(photo.colour, nullptr, 16));
  const uint32_t got = PixelOf(pic, w / 2, h / 2);
  EXPECT_TRUE(Near(got, want, tolerance)) << std::hex << "middle is " << got << ", should be " << want;
}

// --- The load ------------------------------------------------------------------------

using fixtures::QuietSink;

// The formats each view should keep for the photos libgpod wrote: the
// thumbnail the loader draws, the screen image and the TV frame (0: none).
struct ModelCase {
  const char* folder;
  int32_t thumbnail, screen, tv;
};

void PrintTo(const ModelCase& m, std::ostream* os) { *os << m.folder; }

constexpr ModelCase kModels[] = {
    {"photo", 1009, 1013, 1019},        // 42 x 30, 220 x 176 big-endian, 720 x 480 interlaced
    {"video-5g", 1036, 1024, 1019},     // 50 x 41, 320 x 240; 130 x 88 (1015) is filed nowhere
    {"video-5.5g", 1036, 1024, 1019},
    {"nano-1g", 1032, 1023, 0},         // 42 x 37, 176 x 132 big-endian
    {"nano-2g", 1032, 1023, 0},
    {"nano-3g", 1066, 1024, 1067},      // 64 x 64, 320 x 240, 720 x 480 planar
    {"nano-4g", 1066, 1024, 0},         // the later of 80 x 80 and 64 x 64; 320 x 240 over 240 x 320 (1083)
    {"nano-5g", 1079, 0, 0},            // 384 x 384 (1087, 294912 bytes) has no row
    {"classic-1", 1066, 1024, 1067},
    {"classic-2", 1066, 1024, 1067},
    {"classic-3", 1066, 1024, 1067},
    {"touch-1g", 3004, 3008, 0},        // 56 x 55 after 160 x 120; 640 x 480 x-5-5-5
    {"iphone-1", 3004, 3008, 0},
};

class GpodLibrary : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    Module1::ResetToStartValues();
    written = ReadExpected(GetParam().folder);
    ASSERT_FALSE(written.photos.empty()) << "libgpod wrote no photos in " << written.volume;
    // The volume is only read: the load is a disk-mode one.
    ::setenv("KESTROVA_VOLUMES", written.volume.c_str(), 1);
    for (int i = 0; i < fw::VolumeCount(); ++i)
      if (fw::Volume(i)->NativePath() == written.volume) volume = i;
    ASSERT_GE(volume, 0);
    Module1::currentiPod = volume;
    Module1::iPodFound = true;

    PhotoDatabaseReader reader(sink);
    reader.MakeSplitters();
    reader.ReadPhotoDatabase(fw::FolderItem(written.volume + "/Photos/Photo Database"));
  }
  void TearDown() override {
    ::unsetenv("KESTROVA_VOLUMES");
    Module1::ResetToStartValues();
  }

  // A view's record of photo a is libgpod's version of that format, all seven columns.
  void ExpectRecord(const char* view, const fw::Array2D<int32_t>& rows, const std::string& path, int a,
                    int32_t formatId) {
    SCOPED_TRACE(std::string(view) + " of photo " + std::to_string(a));
    if (formatId == 0) {
      EXPECT_EQ(rows(a, 0), 0);
      EXPECT_EQ(rows(a, 2), 0);
      EXPECT_EQ(path, "");
      return;
    }
    const Version* v = written.Of(a, formatId);
    ASSERT_NE(v, nullptr) << "libgpod wrote no format " << formatId;
    EXPECT_EQ(rows(a, 0), v->formatId);
    EXPECT_EQ(rows(a, 1), v->offset);
    EXPECT_EQ(rows(a, 2), v->byteSize);
    EXPECT_EQ(rows(a, 3), v->vPad);
    EXPECT_EQ(rows(a, 4), v->hPad);
    EXPECT_EQ(rows(a, 5), v->height);
    EXPECT_EQ(rows(a, 6), v->width);
    std::string relative = v->path;
    for (char& c : relative)
      if (c == ':') c = '/';
    EXPECT_TRUE(path == v->path || path == relative) << path;
  }

  QuietSink sink;
  Written written;
  int volume = -1;
};

TEST_P(GpodLibrary, PhotosAndAlbumsAreRead) {
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
  ASSERT_EQ(Module1::totalImages, static_cast<int>(written.photos.size()));
  std::map<uint32_t, int> photoOfId;
  for (int a = 0; a < Module1::totalImages; ++a) {
    EXPECT_EQ(Module1::aImageInfo(a, 0), written.photos[a].id);
    EXPECT_EQ(Module1::aImageInfo(a, 5), written.photos[a].versions.size()) << "photo " << a;
    // libgpod stores no title: the name is the id, five digits.
    char name[16];
    std::snprintf(name, sizeof name, "%05u", written.photos[a].id);
    EXPECT_EQ(Module1::aImageName(a), name);
    photoOfId[written.photos[a].id] = a;
  }

  ASSERT_EQ(Module1::totalAlbums, static_cast<int>(written.albums.size()));
  for (int al = 0; al < Module1::totalAlbums; ++al) {
    SCOPED_TRACE("album " + written.albums[al].name);
    EXPECT_EQ(Module1::aAlbumNames(al), written.albums[al].name);
    ASSERT_EQ(Module1::aAlbumInfo(al), static_cast<int>(written.albums[al].ids.size()));
    for (int k = 0; k < Module1::aAlbumInfo(al); ++k)
      EXPECT_EQ(Module1::aAlbumImages(al, k), photoOfId[written.albums[al].ids[k]]);
  }
}

TEST_P(GpodLibrary, EachViewKeepsItsVersion) {
  ASSERT_EQ(Module1::totalImages, static_cast<int>(written.photos.size()));
  for (int a = 0; a < Module1::totalImages; ++a) {
    ExpectRecord("thumbnail", Module1::aThumbInfo, Module1::aThumbFile(a), a, GetParam().thumbnail);
    ExpectRecord("screen", Module1::aFullScrInfo, Module1::aFullScrFile(a), a, GetParam().screen);
    ExpectRecord("TV", Module1::aVideoInfo, Module1::aVideoFile(a), a, GetParam().tv);
  }
}

TEST_P(GpodLibrary, ThumbnailsShowThePhotos) {
  ASSERT_EQ(Module1::totalImages, static_cast<int>(written.photos.size()));
  ThumbnailLoader(sink, nullptr).CreateThumPics();
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
  for (int a = 0; a < Module1::totalImages; ++a) {
    SCOPED_TRACE("photo " + std::to_string(a));
    ASSERT_TRUE(Module1::aThumbnails(a));
    const fw::Picture& pic = *Module1::aThumbnails(a);
    ASSERT_EQ(pic.Width(), 50);
    ASSERT_EQ(pic.Height(), 41);
    // 5-6-5 and x-5-5-5 keep the top five bits of a channel; the squeezed
    // thumbnails blend a little of the black padding in at the edges only.
    ExpectShowsPhoto(pic, written.photos[a], 8);
  }
}

TEST_P(GpodLibrary, ScreenAndTVSlotsDecodeToThePhotos) {
  ASSERT_EQ(Module1::totalImages, static_cast<int>(written.photos.size()));
  for (int a = 0; a < Module1::totalImages; ++a) {
    SCOPED_TRACE("photo " + std::to_string(a));
    if (GetParam().screen != 0) {
      SCOPED_TRACE("screen");
      const StoredFormat* f =
          StoredFormatTable::Standard().BySize(Module1::aFullScrInfo(a, 2), Module1::aFullScrInfo(a, 0));
      ASSERT_NE(f, nullptr);
      fw::MemoryBlock block = fw::MemoryBlock::FromString(
          SlotBytes(written, Module1::aFullScrFile(a), Module1::aFullScrInfo(a, 1), Module1::aFullScrInfo(a, 2)));
      fw::Ref<fw::Picture> pic = DecodeStoredVersion(block, *f);
      ASSERT_TRUE(pic);
      // libgpod 0.8.3 writes the iPod photo's 220 x 176 screen unturned, row
      // after row, where the device stores it turned: only its colours and
      // byte order can be checked, not where the quarters land.
      const bool unturnedByLibgpod = f->layout == PixelLayout::RGB565Turned;
      if (!unturnedByLibgpod || written.photos[a].colour != "quarters") ExpectShowsPhoto(*pic, written.photos[a], 8);
    }
    if (GetParam().tv != 0) {
      SCOPED_TRACE("TV");
      const fw::Array2D<int32_t>& v = Module1::aVideoInfo;
      fw::MemoryBlock block = fw::MemoryBlock::FromString(SlotBytes(written, Module1::aVideoFile(a), v(a, 1), v(a, 2)));
      fw::Ref<fw::Picture> pic;
      switch (Module1::TVLayoutFor(block, Module1::aFullScrInfo(a, 2), Module1::aThumbInfo(a, 2))) {
        case Module1::TVLayout::Planar:
          pic = Module1::DrawUyVy_Nano07(block, 720, 480, v(a, 3), v(a, 4), v(a, 5), v(a, 6));
          break;
        case Module1::TVLayout::Interlaced:
          pic = Module1::DrawUyVy_5g(block, 720, 480, v(a, 3), v(a, 4), v(a, 5), v(a, 6));
          break;
        case Module1::TVLayout::JPEG: FAIL() << "libgpod writes no JPEG frames";
      }
      ASSERT_TRUE(pic);
      // Y'CbCr rounds a little more than the RGB slots.
      ExpectShowsPhoto(*pic, written.photos[a], 24);
    }
  }
}

// A copy run over the whole library writes each photo that has a TV or
// screen version as a JPEG file that shows it.
TEST_P(GpodLibrary, CopyRunWritesThePhotos) {
  ASSERT_EQ(Module1::totalImages, static_cast<int>(written.photos.size()));
  ASSERT_GE(Module1::totalAlbums, 1);
  char dir[] = "/tmp/kp-gpod-copy-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  Module1::CopyDestFolderType = 0;
  Module1::CopyOverOrig = true;
  Module1::jpegQualityValue = 90;
  Module1::aAlbumSelected(0) = 1;
  for (int k = 0; k < Module1::aAlbumInfo(0); ++k) Module1::isSelected(0, k) = true;

  CopyRun run(std::make_shared<fw::FolderItem>(dir));
  run.CopyAll(Module1::aAlbumInfo(0));
  const bool hasVersion = GetParam().tv != 0 || GetParam().screen != 0;
  EXPECT_EQ(run.Count(SaveOutcome::Written), hasVersion ? Module1::aAlbumInfo(0) : 0);
  EXPECT_EQ(run.Count(SaveOutcome::NoVersion), hasVersion ? 0 : Module1::aAlbumInfo(0));
  for (int k = 0; hasVersion && k < Module1::aAlbumInfo(0); ++k) {
    const int a = Module1::aAlbumImages(0, k);
    SCOPED_TRACE("photo " + std::to_string(a));
    std::ifstream in(std::string(dir) + "/" + Module1::aImageName(a) + ".jpg", std::ios::binary);
    fw::JPEGImporter jpeg;
    jpeg.Data.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(jpeg.Import());
    const bool unturnedByLibgpod = GetParam().tv == 0 && Module1::aFullScrInfo(a, 2) == 77440;
    if (!unturnedByLibgpod || written.photos[a].colour != "quarters") ExpectShowsPhoto(*jpeg.Picture, written.photos[a], 32);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Models, GpodLibrary, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name = info.param.folder;
                           for (char& c : name)
                             if (c == '-' || c == '.') c = '_';
                           return name;
                         });

// Every model the table lists was written, and nothing else.
TEST(GpodLibraries, OneVolumePerModel) {
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(KESTROVA_GPOD_LIBRARIES))
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> models;
  for (const ModelCase& m : kModels) models.push_back(m.folder);
  std::sort(models.begin(), models.end());
  EXPECT_EQ(folders, models);
}

}  // namespace

#pragma once
// What the export tests share: the globals put back around every test, a
// disk-mode volume in a temporary folder whose photo records point at slots
// written from the fixture patterns, a stand-in for the device tool, and
// colour checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/iPhoneShell.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Jpeg.h"
#include "framework/paint/Picture.h"
#include "framework/core/Timer.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/IthmbWriter.h"

namespace exporttest {

namespace fs = std::filesystem;

// The library copies the iOS sources look for in the temporary folder.
inline void RemoveLibraryCopies() {
  if (auto temporary = fw::SpecialFolder::Temporary()) {
    fixtures::RemoveTree(temporary->NativePath() + "/Photo Database");
    fixtures::RemoveTree(temporary->NativePath() + "/PhotoData");
  }
}

// Names in the temporary folder that start with prefix.
inline std::vector<std::string> TemporaryFilesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  auto temporary = fw::SpecialFolder::Temporary();
  if (!temporary) return names;
  for (const auto& entry : fs::directory_iterator(temporary->NativePath())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Fetch files a failed test left, so that the next test starts clean.
inline void RemoveFetchFiles() {
  if (auto temporary = fw::SpecialFolder::Temporary())
    for (const std::string& name : TemporaryFilesStartingWith("Kva_Temp_Buffer_"))
      fixtures::RemoveTree(temporary->NativePath() + "/" + name);
}

// Every global these tests touch, back at its start value before and after:
// the tables and totals, the device state (currentiPodPath, MobileDeviceFound,
// ipSHL), CancelList, the settings, previewPic, the bridge's flags, the
// library copies and any fetch files left in the temporary folder.
class GlobalsGuard {
 public:
  GlobalsGuard() { Reset(); }
  ~GlobalsGuard() { Reset(); }
  GlobalsGuard(const GlobalsGuard&) = delete;
  GlobalsGuard& operator=(const GlobalsGuard&) = delete;

  static void Reset() {
    Module1::ResetToStartValues();
    MobileDevice::state = MobileDeviceState();
    RemoveLibraryCopies();
    RemoveFetchFiles();
  }
};

// The library copy whose presence lets the iOS sources fetch.
inline void WriteLibraryCopy(bool sql = false) {
  auto temporary = fw::SpecialFolder::Temporary();
  ASSERT_TRUE(temporary);
  fixtures::WriteFile(temporary->NativePath() + (sql ? "/PhotoData/Photos.sqlite" : "/Photo Database"), "copy");
}

// Four solid quadrants, so that orientation, byte order and decoder choice
// all show in four pixels.
inline fixtures::Rgb QuadrantColour(int quadrant) {
  static const fixtures::Rgb kColours[4] = {{230, 40, 40}, {40, 200, 60}, {40, 60, 220}, {230, 220, 50}};
  return kColours[quadrant & 3];
}
inline fixtures::Pattern Quadrants(int width, int height) {
  return [=](int x, int y) { return QuadrantColour((x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)); };
}

inline ::testing::AssertionResult Near(fw::Color got, fixtures::Rgb want, int tolerance) {
  const int dr = std::abs(fw::Red(got) - want.r), dg = std::abs(fw::Green(got) - want.g),
            db = std::abs(fw::Blue(got) - want.b);
  if (dr <= tolerance && dg <= tolerance && db <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << fw::Red(got) << ", " << fw::Green(got) << ", "
                                       << fw::Blue(got) << "), want (" << int(want.r) << ", " << int(want.g) << ", "
                                       << int(want.b) << ")";
}

// The picture shows the quadrant pattern: each quadrant's centre pixel.
inline ::testing::AssertionResult ShowsQuadrants(const fw::Picture& pic, int tolerance) {
  const int w = pic.Width(), h = pic.Height();
  const int xs[2] = {w / 4, w * 3 / 4}, ys[2] = {h / 4, h * 3 / 4};
  for (int q = 0; q < 4; ++q) {
    auto r = Near(pic.RGBSurface().Pixel(xs[q & 1], ys[q >> 1]), QuadrantColour(q), tolerance);
    if (!r) return r << " in quadrant " << q << " of " << w << " x " << h;
  }
  return ::testing::AssertionSuccess();
}

// A small JPEG file of one colour.
inline std::string SolidJpeg(int width, int height, fixtures::Rgb colour) {
  fw::Picture pic(width, height);
  pic.Graphics().ForeColor = fw::RGB(colour.r, colour.g, colour.b);
  pic.Graphics().FillRect(0, 0, width, height);
  fw::JPEGExporter exporter;
  exporter.Quality = 95;
  return exporter.Export(pic);
}

// One stored version: the pixels of a slot and the record that names them.
struct Slot {
  fixtures::SlotLayout layout = fixtures::SlotLayout::RGB565LE;
  int width = 0, height = 0;  // of the pixels in the slot
  int32_t byteSize = 0;       // the slot's length and the record's column 2
  int32_t formatId = 0;
  int32_t vPad = 0, hPad = 0;
};

inline Slot Screen46464(int32_t vPad = 0) { return {fixtures::SlotLayout::RGB565BE, 176, 132, 46464, 1019, vPad, 0}; }
inline Slot Screen153600() { return {fixtures::SlotLayout::RGB565LE, 320, 240, 153600, 1024, 0, 0}; }
inline Slot TVInterlaced() { return {fixtures::SlotLayout::UYVYInterlaced, 720, 480, 691200, 1019, 0, 0}; }

// A disk-mode iPod in a temporary folder ("iPod" with Photos/Thumbs) beside
// an empty destination folder ("dest"); currentiPodPath names the volume.
class ExportVolume {
 public:
  ExportVolume()
      : root(fixtures::MakeTempFolder("kp-export")),
        volume(root + "/iPod"),
        photos(volume + "/Photos"),
        dest(root + "/dest") {
    fs::create_directories(photos + "/Thumbs");
    fs::create_directories(dest);
    Module1::currentiPodPath = volume;
  }
  ~ExportVolume() { fixtures::RemoveTree(root); }
  ExportVolume(const ExportVolume&) = delete;
  ExportVolume& operator=(const ExportVolume&) = delete;

  // The photo table for photos 0 .. n - 1: named "IMG_<i>", ids and dates of
  // their own (digitized a day after the original date).
  void SizePhotos(int n) {
    Module1::DimensionImageArrays(n - 1);
    Module1::totalImages = n;
    for (int i = 0; i < n; ++i) {
      Module1::aImageName(i) = "IMG_" + std::to_string(i);
      Module1::aImageInfo(i, 0) = static_cast<uint32_t>(fixtures::IpodLibrary::IdOf(i));
      Module1::aImageInfo(i, 2) = fixtures::IpodLibrary::DateOf(i);
      Module1::aImageInfo(i, 3) = fixtures::IpodLibrary::DateOf(i) + 86400u;
    }
  }

  // The album table: one album per entry, its photos in order, nothing checked.
  void SizeAlbums(const std::vector<std::pair<std::string, std::vector<int>>>& albums) {
    size_t longest = 0;
    for (const auto& album : albums) longest = std::max(longest, album.second.size());
    Module1::DimensionAlbumArrays(static_cast<int32_t>(albums.size()) - 1, static_cast<int32_t>(longest) - 1);
    Module1::totalAlbums = static_cast<int32_t>(albums.size());
    for (size_t a = 0; a < albums.size(); ++a) {
      Module1::aAlbumNames(a) = albums[a].first;
      Module1::aAlbumInfo(a) = static_cast<int32_t>(albums[a].second.size());
      for (size_t p = 0; p < albums[a].second.size(); ++p) Module1::aAlbumImages(a, p) = albums[a].second[p];
    }
  }
  // Checks a position for copying and marks its album as partly selected.
  static void Check(int album, int position) {
    Module1::isSelected(album, position) = true;
    if (Module1::aAlbumSelected(album) == 0) Module1::aAlbumSelected(album) = 2;
  }

  // Appends bytes to Photos/Thumbs/<file> and points photo's row of info at
  // them: format, offset, byteSize (the bytes' length unless given),
  // padding and the slot's height and width; the stored path in the device's
  // ":" form, or "/" form when asked.
  int32_t PutBytes(fw::Array2D<int32_t>& info, fw::Array<std::string>& paths, int photo, const std::string& file,
                   const std::string& bytes, const Slot& slot, char separator = ':') {
    std::string& content = files_[file];
    const auto offset = static_cast<int32_t>(content.size());
    content += bytes;
    fixtures::WriteFile(photos + "/Thumbs/" + file, content);
    info(photo, 0) = slot.formatId;
    info(photo, 1) = offset;
    info(photo, 2) = slot.byteSize ? slot.byteSize : static_cast<int32_t>(bytes.size());
    info(photo, 3) = slot.vPad;
    info(photo, 4) = slot.hPad;
    info(photo, 5) = slot.height;
    info(photo, 6) = slot.width;
    paths(photo) = std::string(1, separator) + "Thumbs" + separator + file;
    return offset;
  }

  // The slot of pattern in the slot's layout, in F<format>_1.ithmb.
  int32_t Put(fw::Array2D<int32_t>& info, fw::Array<std::string>& paths, int photo, const Slot& slot,
              const fixtures::Pattern& pattern, char separator = ':') {
    return PutBytes(info, paths, photo, FileOf(slot), fixtures::EncodeSlot(slot.layout, slot.width, slot.height,
                                                                         slot.byteSize, pattern),
                    slot, separator);
  }
  int32_t PutScreen(int photo, const Slot& slot, const fixtures::Pattern& pattern, char separator = ':') {
    return Put(Module1::aFullScrInfo, Module1::aFullScrFile, photo, slot, pattern, separator);
  }
  int32_t PutTV(int photo, const Slot& slot, const fixtures::Pattern& pattern) {
    return Put(Module1::aVideoInfo, Module1::aVideoFile, photo, slot, pattern);
  }

  // A full-resolution original at Photos/<below> (":"-separated as stored).
  void PutOriginal(int photo, const std::string& below, const std::string& bytes) {
    std::string path = below;
    for (char& c : path)
      if (c == ':') c = '/';
    fixtures::WriteFile(photos + "/" + path, bytes);
    Module1::aFullResFile(photo) = ":" + below;
  }

  // Empties Photos/Thumbs, so that slots start again at offset 0.
  void ClearSlots() {
    files_.clear();
    fixtures::RemoveTree(photos + "/Thumbs");
    fs::create_directories(photos + "/Thumbs");
  }

  static std::string FileOf(const Slot& slot) { return "F" + std::to_string(slot.formatId) + "_1.ithmb"; }
  // What the volume's Thumbs/<file> holds.
  std::string Bytes(const std::string& file) const {
    auto at = files_.find(file);
    return at == files_.end() ? std::string() : at->second;
  }

  const std::string root, volume, photos, dest;

 private:
  std::map<std::string, std::string> files_;
};

// The device tool, played in process: it takes the request lines the shell
// writes and, a few milliseconds later from a timer, writes the asked bytes
// of its device files into the named local file and clears the wait flag,
// as the tool's reply does.
class FakeTool : public iPhoneShell {
 public:
  struct Request {
    std::string command, remote, local;
    int64_t length = 0, offset = 0;  // getPart: length and offset; gfr: length is the limit
  };

  FakeTool() {
    isConnectediPhone = true;
    isRegisterediPhone = true;
  }

  std::map<std::string, std::string> files;  // device path -> bytes
  std::vector<std::string> lines;            // every request line, in order
  std::vector<Request> requests;
  std::vector<std::string> events;           // "request" and "answer", in order
  bool answers = true;
  int delayMs = 5;
  // Bytes the answer leaves out at the end (a device file cut short).
  int64_t shortBy = 0;

  static Request Parse(const std::string& line) {
    std::vector<std::string> fields;
    const std::string sep = " ||| ";
    size_t start = 0;
    for (size_t at; (at = line.find(sep, start)) != std::string::npos; start = at + sep.size())
      fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    Request r;
    const size_t space = fields[0].find(' ');
    r.command = fields[0].substr(0, space);
    r.remote = space == std::string::npos ? "" : fields[0].substr(space + 1);
    if (fields.size() > 1) r.local = fields[1];
    if (fields.size() > 2) r.length = std::atoll(fields[2].c_str());
    if (fields.size() > 3) r.offset = std::atoll(fields[3].c_str());
    return r;
  }

 protected:
  void WriteLine(const std::string& line) override {
    lines.push_back(line);
    events.push_back("request");
    const Request r = Parse(line);
    requests.push_back(r);
    if (!answers) return;
    auto timer = std::make_unique<fw::Timer>();
    timer->Action = [this, r] { Answer(r); };
    timer->SetPeriod(delayMs);
    timer->SetMode(fw::Timer::ModeSingle);
    timers_.push_back(std::move(timer));
  }

 private:
  void Answer(const Request& r) {
    events.push_back("answer");
    auto at = files.find(r.remote);
    lastCopyError = 1;
    if (at != files.end()) {
      std::string bytes;
      if (r.command == "getPart") {
        if (r.offset < static_cast<int64_t>(at->second.size()))
          bytes = at->second.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
      } else if (static_cast<int64_t>(at->second.size()) <= r.length) {
        bytes = at->second;
      }
      if (shortBy > 0) bytes.resize(bytes.size() > static_cast<size_t>(shortBy) ? bytes.size() - shortBy : 0);
      if (!bytes.empty()) {
        fixtures::WriteFile(r.local, bytes);
        lastCopyError = 0;
      }
    }
    waitingForFile = false;
  }

  std::vector<std::unique_ptr<fw::Timer>> timers_;
};

// Installs a fake tool as the device-tool shell of an iOS device that the
// bridge does not serve directly, with the library copy in place.
inline std::shared_ptr<FakeTool> InstallTool() {
  auto tool = std::make_shared<FakeTool>();
  Module1::ipSHL = tool;
  Module1::MobileDeviceFound = true;
  MobileDevice::connected = false;
  WriteLibraryCopy();
  return tool;
}

}  // namespace exporttest

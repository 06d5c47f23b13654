// Writes the seed corpora of the fuzzers:
//   fuzz_photo_database: small libraries of each generation, with
//     full-resolution records, titles and albums, each as a length-prefixed
//     Photo Database followed by its thumbnail file;
//   fuzz_photos_sqlite (second folder, when given): small Photos.sqlite
//     libraries of an early and a later system, each length-prefixed and
//     followed by its album order (XML or binary);
//   fuzz_plist (third folder, when given): those album orders alone.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fixtures/IpodLibrary.h"
#include "tests/fixtures/PhotosSqliteWriter.h"

namespace {

std::string LengthPrefixed(const std::string& first, const std::string& rest) {
  const uint32_t length = static_cast<uint32_t>(first.size());
  return std::string(reinterpret_cast<const char*>(&length), 4) + first + rest;
}

void WritePhotosSqliteSeeds(const std::string& dir, const std::string& plistDir) {
  using fixtures::PhotosSqliteWriter;
  const std::string scratch = fixtures::MakeTempFolder("kp-seeds");
  int n = 0;
  for (const auto system : {fixtures::PhotosSystem::Early, fixtures::PhotosSystem::Later}) {
    for (const auto format : {fixtures::PlistFormat::Xml, fixtures::PlistFormat::Binary}) {
      PhotosSqliteWriter lib(system);
      // The smallest pages keep a seed well inside the fuzzer's input length.
      lib.pageSize = 512;
      for (uint32_t i = 0; i < 4; ++i) {
        fixtures::PhotosAsset a;
        a.uuid = PhotosSqliteWriter::Uuid(i);
        a.file = "IMG_" + std::to_string(i) + (i == 2 ? ".PNG" : ".JPG");
        a.thumbnailIndex = i;
        a.created = 300000000.0 + i;
        a.integerDates = i % 2 == 1;
        if (i == 3) a.kind = 1;  // a video the query passes over
        lib.assets.push_back(a);
      }
      for (uint32_t k : {10, 11}) {
        fixtures::PhotosAlbum album;
        album.uuid = PhotosSqliteWriter::Uuid(k);
        album.title = "Album " + std::to_string(k);
        album.kind = k == 10 ? 1550 : 15;
        lib.albums.push_back(album);
      }
      lib.namesAssetEntity = system == fixtures::PhotosSystem::Later;
      const std::string path = scratch + "/Photos.sqlite";
      lib.Write(path);
      const std::string order = fixtures::AlbumOrderPlist(
          {{PhotosSqliteWriter::Uuid(10), {{PhotosSqliteWriter::Uuid(2), 5}, {PhotosSqliteWriter::Uuid(0), 1}}},
           {PhotosSqliteWriter::Uuid(11), {{PhotosSqliteWriter::Uuid(1), 0}, {PhotosSqliteWriter::Uuid(9), 2}}}},
          format);
      const std::string name = "seed-" + std::to_string(n++);
      fixtures::WriteFile(dir + "/" + name + ".sqlite", LengthPrefixed(fixtures::ReadFile(path), order));
      if (!plistDir.empty()) fixtures::WriteFile(plistDir + "/" + name + ".plist", order);
    }
  }
  fixtures::RemoveTree(scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s <Photo Database corpus> [<Photos.sqlite corpus> [<plist corpus>]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (argc >= 3) WritePhotosSqliteSeeds(argv[2], argc >= 4 ? argv[3] : "");
  fixtures::Generation (*generations[])() = {&fixtures::IpodPhoto, &fixtures::IpodVideo, &fixtures::IpodNano,
                                              &fixtures::IpodClassic};
  int n = 0;
  for (auto g : generations) {
    for (int variant = 0; variant < 2; ++variant) {
      fixtures::LibraryOptions o;
      o.writeAllSlots = false;
      o.fullResolution = variant == 1;
      o.titles = variant == 1;
      fixtures::IpodLibrary lib(g(), 3, o);
      lib.AddLibraryAlbum();
      lib.AddAlbum(variant == 1 ? std::optional<std::string>("Album") : std::nullopt, {2, 0});
      const std::string db = lib.DatabaseBytes();
      const fixtures::StoredFormat* thumb = lib.FormatOfRole(fixtures::Role::Thumbnail);
      std::string ithmb;
      for (const auto& [name, file] : lib.files)
        if (thumb && name.rfind("F" + std::to_string(thumb->formatId) + "_", 0) == 0) ithmb = file.Bytes();
      const uint32_t length = static_cast<uint32_t>(db.size());
      std::string seed(reinterpret_cast<const char*>(&length), 4);
      fixtures::WriteFile(dir + "/seed-" + std::to_string(n++) + ".photodb", seed + db + ithmb);
    }
  }
  return 0;
}

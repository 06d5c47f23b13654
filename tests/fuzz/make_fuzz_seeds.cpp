// Writes a seed corpus for fuzz_photo_database: small libraries of each
// generation, with full-resolution records, titles and albums, each as a
// length-prefixed Photo Database followed by its thumbnail file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/fixtures/IpodLibrary.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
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

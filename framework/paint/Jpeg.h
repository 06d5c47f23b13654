#pragma once
// JPEG decode and encode on libjpeg-turbo.
#include <cstdint>
#include <string>

#include "framework/core/Object.h"

namespace fw {

class Picture;

// Decodes damaged data as far as it goes when AllowDamaged is set; Picture
// stays nil when nothing could be decoded.
class JPEGImporter {
 public:
  std::string Data;
  bool AllowDamaged = false;
  // When above 0: a picture whose header claims more pixels (width x height)
  // is refused before anything is allocated for it.
  int64_t MaxPixels = 0;
  bool Import();
  Ref<fw::Picture> Picture;
  int Width = 0;
  int Height = 0;
};

// Baseline JPEG with the given IJG quality (clamped to 1..100), JFIF density
// unit 1 (dots per inch) at 72 x 72.
class JPEGExporter {
 public:
  int Quality = 80;
  // The file's bytes; empty on failure.
  std::string Export(const fw::Picture& pic) const;
};

}  // namespace fw

#pragma once
// Module1's photo and album tables as a finished load leaves them, for the
// main window's tests: album 0 holds every photo in order, album k the first
// counts[k] photos. Photo i is named "IMG_<i>" and, with thumbnails, has a
// 50 x 41 picture of its own colour; no photo is checked.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/widgets/DialogScript.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"

namespace tables {

// The colour of photo i's thumbnail.
inline fw::Color ThumbColor(int i) { return fw::RGB((i * 37) % 200 + 20, (i * 91) % 200 + 20, (i * 53) % 200 + 20); }

inline void Fill(const std::vector<int>& counts, bool thumbnails = true) {
  const int photos = counts.empty() ? 0 : counts[0];
  const int longest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  Module1::DimensionImageArrays(photos - 1);
  Module1::DimensionAlbumArrays(static_cast<int32_t>(counts.size()) - 1, longest - 1);
  for (int i = 0; i < photos; ++i) {
    Module1::aImageName(i) = "IMG_" + std::to_string(i);
    if (thumbnails || i == 0) {
      auto pic = std::make_shared<fw::Picture>(50, 41);
      pic->Graphics().ForeColor = ThumbColor(i);
      pic->Graphics().FillRect(0, 0, 50, 41);
      Module1::aThumbnails(i) = pic;
    }
  }
  for (size_t a = 0; a < counts.size(); ++a) {
    Module1::aAlbumNames(a) = a == 0 ? "Photo Library" : "Album " + std::to_string(a);
    Module1::aAlbumInfo(a) = counts[a];
    for (int p = 0; p < counts[a]; ++p) Module1::aAlbumImages(a, p) = std::min(p, photos - 1);
  }
  Module1::loadThumbnails = thumbnails;
  Module1::totalImages = photos;
  Module1::totalAlbums = static_cast<int32_t>(counts.size());
  Module1::currentAlbum = 0;
  Module1::currentAlbumPosition = 0;
  Module1::currentPreview = 0;
  Module1::currentPage = 1;
  Module1::BuildThreadRunning = false;
}

inline void Clear() {
  Module1::tables = LibraryTables();
  Module1::currentAlbum = 0;
  Module1::currentAlbumPosition = 0;
  Module1::currentPreview = 0;
  Module1::currentPage = 1;
  Module1::totalPages = 0;
  Module1::previewPic = nullptr;
  Module1::BuildThreadRunning = false;
  Module1::loadThumbnails = true;
}

// Everything a load or a device leaves, back as at program start: the
// tables, the device menu's volumes, the bridge's flags and the dialogs shown.
inline void ResetDeviceState() {
  Clear();
  Module1::ResetToStartValues();
  Module1::aAvailableiPodPaths.Redim(-1);
  Module1::currentiPodPath.clear();
  MobileDevice::state = MobileDeviceState();
  fw::testing::DialogScript::Clear();
}

}  // namespace tables

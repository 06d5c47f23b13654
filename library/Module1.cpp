#include "library/Module1.h"

#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "framework/core/System.h"
#include "framework/core/Thread.h"

namespace Module1 {

void DimensionImageArrays(int32_t n) {
  aImageInfo.Redim(-1, -1);
  aThumbInfo.Redim(-1, -1);
  aThumbOffsetHigh.Redim(-1);
  aThumbnails.Redim(-1);
  aFullResInfo.Redim(-1, -1);
  aFullScrInfo.Redim(-1, -1);
  aImageName.Redim(-1);
  aVideoInfo.Redim(-1, -1);
  aFullResFile.Redim(-1);
  aVideoFile.Redim(-1);
  aFullScrFile.Redim(-1);
  aThumbFile.Redim(-1);
  aImageAddAttributesID.Redim(-1);

  aImageInfo.Redim(n, 5);
  aThumbInfo.Redim(n, 6);
  aThumbOffsetHigh.Redim(n);
  aThumbnails.Redim(n);
  aFullResInfo.Redim(n, 6);
  aFullScrInfo.Redim(n, 6);
  aImageName.Redim(n);
  aVideoInfo.Redim(n, 6);
  aFullResFile.Redim(n);
  aVideoFile.Redim(n);
  aFullScrFile.Redim(n);
  aThumbFile.Redim(n);
  aImageAddAttributesID.Redim(n);

  dImageUUID = std::make_shared<Dictionary>();
}

void DimensionAlbumArrays(int32_t lastAlbum, int32_t lastPosition) {
  aAlbumImages.Redim(-1, -1);
  aAlbumNames.Redim(-1);
  aAlbumInfo.Redim(-1);
  isSelected.Redim(-1, -1);
  aAlbumSelected.Redim(-1);
  aAlbumUUID.Redim(-1);

  aAlbumImages.Redim(lastAlbum, lastPosition);
  isSelected.Redim(lastAlbum, lastPosition);
  aAlbumNames.Redim(lastAlbum);
  aAlbumInfo.Redim(lastAlbum);
  aAlbumSelected.Redim(lastAlbum);
  aAlbumUUID.Redim(lastAlbum);
}

int32_t DecodeAlbumEntryID(int32_t id) {
  // Bounds are read afresh every step: another thread may discard the table
  // while this one yields.
  for (int64_t i = 0; i <= aImageInfo.UBound(1); ++i) {
    if (static_cast<int32_t>(aImageInfo(i, 0)) == id) return static_cast<int32_t>(i);
    fw::Thread::YieldPoint();
  }
  return 0;
}

int32_t numSelectedImages() {
  // Every bound is read again after each yield: the loader may discard the
  // album table (its clean-up keeps totalAlbums) while this one waits.
  int32_t count = 0;
  for (int32_t a = 0; a < totalAlbums; ++a) {
    if (a <= aAlbumSelected.UBound() && aAlbumSelected(a) > 0) {
      for (int32_t p = 0; a <= aAlbumInfo.UBound() && p < aAlbumInfo(a); ++p) {
        if (a <= isSelected.UBound(1) && p <= isSelected.UBound(2) && isSelected(a, p)) ++count;
        fw::Thread::YieldPoint();
      }
    }
    fw::Thread::YieldPoint();
  }
  return count;
}

void SetupWindowProps(fw::Window&) {}
void UpdateWindowColor() {}
void VerifyServiceInstalled() {}
void DisableAllWindowsWin32() {}
void EnableAllWindowsWin32() {}

void gradient(fw::Graphics& g, int32_t top, int32_t lineCount, fw::Color topColor, fw::Color bottomColor,
              fw::Color edgeColor, int32_t width) {
  if (lineCount < 1) {
    // No band to shade: only the edge line.
    g.ForeColor = edgeColor;
    g.DrawLine(0, top, width, top);
    return;
  }
  for (int32_t i = 0; i <= lineCount; ++i) {
    double wb = static_cast<double>(i) / lineCount;
    double wt = static_cast<double>(lineCount - i) / lineCount;
    auto mix = [&](int bottom, int topValue) { return static_cast<int>(bottom * wb + topValue * wt); };
    g.ForeColor = fw::RGB(mix(fw::Red(bottomColor), fw::Red(topColor)), mix(fw::Green(bottomColor), fw::Green(topColor)),
                          mix(fw::Blue(bottomColor), fw::Blue(topColor)));
    g.DrawLine(0, top + i, width, top + i);
  }
  g.ForeColor = edgeColor;
  g.DrawLine(0, top, width, top);
}

std::string kApplicationName(const std::string& language) {
  return fw::System::GetLocalizedString("Module1.kApplicationName", "Kestrova Photo", language);
}

void ResetToStartValues() {
  totalImages = 0;
  DimensionImageArrays(-1);
  dImageUUID.reset();
  totalAlbums = 0;
  DimensionAlbumArrays(-1, -1);
  currentAlbum = currentAlbumPosition = currentPreview = 0;
  currentPage = totalPages = maxThumbsPage = 0;
  previewPic.reset();
  thumbSpacing = thumbSpacingHeader = thumbXoffest = checkboxSpacing = 0;
  listSpacing = listIconXOffset = listCheckXOffset = listNameXoffset = 0;
  DisplayAlbumPhotoCounts = false;
  iPodFound = false;
  currentiPod = 0;
  aAvailableiPodPaths.Redim(-1);
  currentiPodPath.clear();
  aAvailableiPods.Redim(-1);
  lookingForiPods = false;
  MobileDeviceFound = false;
  NoiPodFoundWindowIsOpen = false;
  beenSearching = 0;
  ipSHL.reset();
  ipSHLCon.reset();
  useShellInterface = EnableiPhoneSupport = false;
  BuildThreadRunning = CancelList = false;
  downloadSite.clear();
  webVersion.clear();
  webaddress.clear();
  webFeatures.clear();
  StillDownloading = TCPconnected = false;
  CopyOverOrig = AutoCheckVersion = ChangeCharsForPC = UseOldiPodSearch = winHasBackColor = false;
  winColorRed = winColorGreen = winColorBlue = 0;
  CopyDestFolderType = 0;
  loadThumbnails = true;
  jpegQualityValue = 0;
  DontShowBlockDialog = overrideiPhotoNames = useDigiDate = false;
}

std::string MakerWebHost() {
  std::string host = fw::System::Setting("KESTROVA_WEB_HOST");
  return host.empty() ? "www.kestrova-photo.example" : host;
}

}  // namespace Module1

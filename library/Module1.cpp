/*
 * Paints shaded bands, looks up the program's name and web host, and returns the shared globals to
 * their start values. The window hooks have empty bodies, so calling them changes nothing. Only
 * the reset writes the shared globals, and it takes no lock.
 */
#include "library/Module1.h"

#include "framework/core/System.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"

namespace Module1 {

void SetupWindowProps(fw::Window&) {}
void UpdateWindowColor() {}
void VerifyServiceInstalled() {}
void DisableAllWindowsWin32() {}
void EnableAllWindowsWin32() {}

void gradient(fw::Graphics& g, int32_t top, int32_t lineCount, fw::Color topColor, fw::Color bottomColor,
              fw::Color edgeColor, int32_t width) {
  // Returning here also keeps lineCount, the divisor below, from being zero.
  if (lineCount < 1) {
    // No band to shade: only the edge line.
    g.ForeColor = edgeColor;
    g.DrawLine(0, top, width, top);
    return;
  }
  for (int32_t i = 0; i <= lineCount; ++i) {
    double wb = static_cast<double>(i) / lineCount;
    double wt = static_cast<double>(lineCount - i) / lineCount;
    // The weights add up to 1 and the cast drops the fraction: with lineCount 4 and i 1, top 200
    // and bottom 100 give 25 + 150 = 175.
    auto mix = [&](int bottom, int topValue) { return static_cast<int>(bottom * wb + topValue * wt); };
    g.ForeColor = fw::RGB(mix(fw::Red(bottomColor), fw::Red(topColor)), mix(fw::Green(bottomColor), fw::Green(topColor)),
                          mix(fw::Blue(bottomColor), fw::Blue(topColor)));
    g.DrawLine(0, top + i, width, top + i);
  }
  // Drawn last, because the loop's first pass painted this same line in topColor.
  g.ForeColor = edgeColor;
  g.DrawLine(0, top, width, top);
}

std::string kApplicationName(const std::string& language) {
  return fw::System::GetLocalizedString("Module1.kApplicationName", "Kestrova Photo", language);
}

void ResetToStartValues() {
  // Assigned in place, so the header's references to its members stay valid. MobileDevice::state
  // is not reset here.
  tables = LibraryTables();
  currentAlbum = currentAlbumPosition = currentPreview = 0;
  currentPage = totalPages = maxThumbsPage = 0;
  previewPic.reset();
  thumbSpacing = thumbSpacingHeader = thumbXoffest = checkboxSpacing = 0;
  listSpacing = listIconXOffset = listCheckXOffset = listNameXoffset = 0;
  DisplayAlbumPhotoCounts = false;
  iPodFound = false;
  currentiPod = 0;
  // Cleared along with aAvailableiPods, as the two must keep the same rows.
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
  // An empty setting counts as none.
  return host.empty() ? "www.kestrova-photo.example" : host;
}

}  // namespace Module1

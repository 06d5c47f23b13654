#pragma once
// Shared photo-library state: the program's photo and album tables (a
// LibraryTables, its members under their own names here), view and device
// state, the loader flags and the user settings. Plain globals, read and
// written by the windows and the cooperative threads without locks.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/core/Array.h"
#include "framework/core/Object.h"

#include "framework/paint/Color.h"
#include "library/LibraryTables.h"

namespace fw {
class Graphics;
class Picture;
class Window;
}  // namespace fw

class iPhoneShell;
class iPhoneConShell;

namespace Module1 {

// --- Photo and album tables ------------------------------------------------------
// The program's own tables; the names below are its members.
inline LibraryTables tables;
using Dictionary = LibraryTables::Dictionary;
inline int32_t& totalImages = tables.totalImages;
inline fw::Array2D<uint32_t>& aImageInfo = tables.aImageInfo;
inline fw::Array<std::string>& aImageName = tables.aImageName;
inline fw::Array<fw::Ref<fw::Picture>>& aThumbnails = tables.aThumbnails;
inline fw::Array2D<int32_t>& aThumbInfo = tables.aThumbInfo;
inline fw::Array<int32_t>& aThumbOffsetHigh = tables.aThumbOffsetHigh;
inline fw::Array<std::string>& aThumbFile = tables.aThumbFile;
inline fw::Array2D<int32_t>& aFullScrInfo = tables.aFullScrInfo;
inline fw::Array<std::string>& aFullScrFile = tables.aFullScrFile;
inline fw::Array2D<int32_t>& aVideoInfo = tables.aVideoInfo;
inline fw::Array<std::string>& aVideoFile = tables.aVideoFile;
inline fw::Array2D<int32_t>& aFullResInfo = tables.aFullResInfo;
inline fw::Array<std::string>& aFullResFile = tables.aFullResFile;
inline fw::Array<int32_t>& aImageAddAttributesID = tables.aImageAddAttributesID;
inline fw::Ref<Dictionary>& dImageUUID = tables.dImageUUID;
inline int32_t& totalAlbums = tables.totalAlbums;
inline fw::Array<std::string>& aAlbumNames = tables.aAlbumNames;
inline fw::Array<int32_t>& aAlbumInfo = tables.aAlbumInfo;
inline fw::Array2D<int32_t>& aAlbumImages = tables.aAlbumImages;
inline fw::Array<std::string>& aAlbumUUID = tables.aAlbumUUID;
inline fw::Array2D<bool>& isSelected = tables.isSelected;
inline fw::Array<int32_t>& aAlbumSelected = tables.aAlbumSelected;

// --- View state ---------------------------------------------------------------
inline int32_t currentAlbum = 0;
inline int32_t currentAlbumPosition = 0;
inline int32_t currentPreview = 0;
inline int32_t currentPage = 0;
inline int32_t totalPages = 0;
inline int32_t maxThumbsPage = 0;
inline fw::Ref<fw::Picture> previewPic;
inline int32_t thumbSpacing = 0;
inline int32_t thumbSpacingHeader = 0;
inline int32_t thumbXoffest = 0;
inline int32_t checkboxSpacing = 0;
inline int32_t listSpacing = 0;
inline int32_t listIconXOffset = 0;
inline int32_t listCheckXOffset = 0;
inline int32_t listNameXoffset = 0;
inline bool DisplayAlbumPhotoCounts = false;

// --- Device state -----------------------------------------------------------------
inline bool iPodFound = false;
inline int32_t currentiPod = 0;
inline fw::Array<int32_t> aAvailableiPods;
// A volume index shifts when a volume listed before it leaves, so each row of
// the device menu also holds its volume's mount point (same rows as
// aAvailableiPods; "" for an iOS device's row), and the device being read is
// held by its mount point beside currentiPod.
inline fw::Array<std::string> aAvailableiPodPaths;
inline std::string currentiPodPath;
inline bool lookingForiPods = false;
inline bool MobileDeviceFound = false;
// The no-device window is up (the bridge closes it when a device arrives).
inline bool NoiPodFoundWindowIsOpen = false;
// 0 after a search was asked for again, -1 after it was cancelled.
inline int32_t beenSearching = 0;
inline fw::Ref<iPhoneShell> ipSHL;
inline fw::Ref<iPhoneConShell> ipSHLCon;
inline bool useShellInterface = false;
inline bool EnableiPhoneSupport = false;

// --- Loader and cancel flags ------------------------------------------------------
inline bool BuildThreadRunning = false;
inline bool CancelList = false;

// --- Update check -------------------------------------------------------------------
inline std::string downloadSite;
inline std::string webVersion;
inline std::string webaddress;
inline std::string webFeatures;
inline bool StillDownloading = false;
inline bool TCPconnected = false;

// --- Settings (defaults are set when the main window opens) ----------------------------
inline bool CopyOverOrig = false;
inline bool AutoCheckVersion = false;
inline bool ChangeCharsForPC = false;
inline bool UseOldiPodSearch = false;
inline bool winHasBackColor = false;
inline int32_t winColorRed = 0;
inline int32_t winColorGreen = 0;
inline int32_t winColorBlue = 0;
inline int32_t CopyDestFolderType = 0;
inline bool loadThumbnails = true;
inline int32_t jpegQualityValue = 0;
inline bool DontShowBlockDialog = false;
inline bool overrideiPhotoNames = false;
inline bool useDigiDate = false;

// --- Operations ---------------------------------------------------------------------
// The program's tables' own operations (see LibraryTables).
inline void DimensionImageArrays(int32_t n) { tables.DimensionImageArrays(n); }
inline void DimensionAlbumArrays(int32_t lastAlbum, int32_t lastPosition) {
  tables.DimensionAlbumArrays(lastAlbum, lastPosition);
}
inline int32_t DecodeAlbumEntryID(int32_t id) { return tables.DecodeAlbumEntryID(id); }
inline int32_t numSelectedImages() { return tables.numSelectedImages(); }

// Hooks for window handling that this platform does not need.
void SetupWindowProps(fw::Window& w);
void UpdateWindowColor();
void VerifyServiceInstalled();
void DisableAllWindowsWin32();
void EnableAllWindowsWin32();

// Paints lines top .. top + lineCount shading from topColor to bottomColor,
// then the edge colour over the first line; leaves ForeColor at edgeColor.
void gradient(fw::Graphics& g, int32_t top, int32_t lineCount, fw::Color topColor, fw::Color bottomColor,
              fw::Color edgeColor, int32_t width);

// The program's name in a language ("" for the user's): the localised text of
// the key "Module1.kApplicationName", "Kestrova Photo" without a localisation.
std::string kApplicationName(const std::string& language = "");

// The maker's web host ("www.kestrova-photo.example" unless the setting
// KESTROVA_WEB_HOST names another): the Help menu's site and the update check's server.
std::string MakerWebHost();

// Puts every global of this module back to its start value (program start).
void ResetToStartValues();

}  // namespace Module1

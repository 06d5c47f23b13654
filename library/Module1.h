#pragma once
// Shared photo-library state: the photo and album tables, view and device
// state, the loader flags and the user settings. Plain globals, read and
// written by the windows and the cooperative threads without locks.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/core/Array.h"
#include "framework/core/Object.h"

#include "framework/paint/Color.h"

namespace fw {
class Graphics;
class Picture;
class Window;
}  // namespace fw

class iPhoneShell;
class iPhoneConShell;

namespace Module1 {

// --- Photo table (photo 0 .. totalImages - 1) -------------------------------
inline int32_t totalImages = 0;
// Columns: 0 id, 1 rating, 2 original date, 3 digitized date (seconds since
// 1904), 4 a further record field, 5 child count.
inline fw::Array2D<uint32_t> aImageInfo;
inline fw::Array<std::string> aImageName;
inline fw::Array<fw::Ref<fw::Picture>> aThumbnails;
// Image-variant records: 0 format id, 1 byte offset, 2 byte size,
// 3 vertical padding, 4 horizontal padding, 5 height, 6 width.
inline fw::Array2D<int32_t> aThumbInfo;
// The high 32 bits of a thumbnail's byte offset, beside column 1 of
// aThumbInfo, which holds the low 32: an iOS library's one thumbnail file
// passes 4 GiB at its 148,986th slot. 0 for an iPod's, whose offsets are 32-bit.
inline fw::Array<int32_t> aThumbOffsetHigh;
inline fw::Array<std::string> aThumbFile;
inline fw::Array2D<int32_t> aFullScrInfo;
inline fw::Array<std::string> aFullScrFile;
inline fw::Array2D<int32_t> aVideoInfo;
inline fw::Array<std::string> aVideoFile;
inline fw::Array2D<int32_t> aFullResInfo;
inline fw::Array<std::string> aFullResFile;
inline fw::Array<int32_t> aImageAddAttributesID;
// iOS asset identifier to photo number; nil until the first DimensionImageArrays.
using Dictionary = std::unordered_map<std::string, int32_t>;
inline fw::Ref<Dictionary> dImageUUID;

// --- Album table (album 0 .. totalAlbums - 1; album 0 is the whole library) --
inline int32_t totalAlbums = 0;
inline fw::Array<std::string> aAlbumNames;
inline fw::Array<int32_t> aAlbumInfo;          // photo count
inline fw::Array2D<int32_t> aAlbumImages;      // (album, position) photo number
inline fw::Array<std::string> aAlbumUUID;
inline fw::Array2D<bool> isSelected;           // (album, position) checked for copying
inline fw::Array<int32_t> aAlbumSelected;      // 0 none, 1 all, 2 some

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
// Discards the photo table and sizes it for photos 0..n (n = -1 empties it).
void DimensionImageArrays(int32_t n);
// Discards the album table and sizes it for albums 0..lastAlbum, positions 0..lastPosition.
void DimensionAlbumArrays(int32_t lastAlbum, int32_t lastPosition);
// Lowest photo number whose id (column 0 of aImageInfo) is id; 0 when none.
int32_t DecodeAlbumEntryID(int32_t id);
// Photos checked for copying, counted once per album they are checked in.
int32_t numSelectedImages();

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

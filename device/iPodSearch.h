#pragma once
// The device search: disk-mode iPods among the mounted volumes, or an iPhone
// or iPod touch whose library files were copied into the temporary folder,
// listed in the device menu; and the two readers of the device's iTunes
// database files.
#include <string>

#include "framework/core/Array.h"
#include "framework/core/Object.h"
#include "library/Module1.h"

namespace fw {
class FolderItem;
}

namespace Module1 {

// The search fills Module1::aAvailableiPodPaths and currentiPodPath beside
// the volume indices: the device is held by its mount point.

// Runs FindiPod_Mac.
void FindiPod();
// Why a connected iOS device is not listed: its photo library did not come.
std::string kNoPhotoLibraryCopied(const std::string& device);
// Whether the iOS device's photo library came: the copy the loader reads is
// in the temporary folder.
bool PhotoLibraryCopied();
// Lists the device(s) found in the device menu, fills the device state and
// starts the loader when something was found. Without a registered menu the
// state is still filled and the window's parts are skipped.
void FindiPod_Mac();
// The device's name from the stretch of an iTunesDB that begins at its first
// playlist record, as UTF-8; "iPod" when no name record can be read there.
std::string ReadiPodName(const std::string& stretch);
// Writes the plain iTunesDB that the compressed iTunesCDB source holds to
// destination, replacing it only once the whole file is written. A header
// length beyond the file, a body that is no zlib stream or inflates to more
// than 256 MiB throw fw::IOException and write nothing.
void ConvertCDB(const fw::FolderItem& source, const fw::FolderItem& destination);

// The current index of the volume mounted at mountPoint; -1 when it is no
// longer mounted (or mountPoint is "").
int VolumeIndexOf(const std::string& mountPoint);
// The root folder of the volume of the device menu's chosen row, found again
// by its mount point (without a menu, the device being read); nil when there
// is no such row or the volume has left.
fw::Ref<fw::FolderItem> ChosenVolume();

}  // namespace Module1

/*
 * Works out the library's path afresh for each check, early load and bind, and turns a failed
 * lookup into an exception, so Bind never hands its caller a null function.
 */
#include "device/MobileDeviceLibrary.h"

#include "framework/core/FolderItem.h"
#include "framework/core/System.h"

std::string MobileDeviceLibrary::Path() {
  std::string path = fw::System::Setting("KESTROVA_MOBILEDEVICE_LIB");
  if (!path.empty()) return path;
  auto folder = fw::SpecialFolder::ApplicationFolder();
  auto lib = folder ? folder->Child("libMobileDevice.so") : nullptr;
  return lib ? lib->NativePath() : std::string();
}

bool MobileDeviceLibrary::Has(const char* name) { return fw::System::IsFunctionAvailable(name, Path()); }

void MobileDeviceLibrary::LoadAhead() { fw::System::LoadLibraryAhead(Path()); }

void* MobileDeviceLibrary::Lookup(const char* name) {
  // Kept for the whole lookup, so the message names the very path that was tried.
  const std::string path = Path();
  void* fn = fw::System::LoadFunction(name, path);
  if (!fn) throw fw::FunctionNotFoundException(std::string(name) + " in " + (path.empty() ? "(no library)" : path));
  return fn;
}

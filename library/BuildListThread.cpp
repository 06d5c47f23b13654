#include "library/BuildListThread.h"

#include "framework/System.h"

BuildListThread::BuildListThread() = default;
BuildListThread::~BuildListThread() = default;

void BuildListThread::Event_Run() {
  // A load is started from the main window, which brings the run's steps
  // (file choice, stages, hand-off) with it; a bare thread has nothing to load.
}

void BuildListThread::YieldStep() { fw::Thread::YieldPoint(); }

void BuildListThread::FetchDeviceFile(const std::string& /*devicePath*/, const fw::FolderItem& /*local*/) {
  // No iOS device can be reached yet: the copy stays missing and the photo
  // gets no thumbnail, as after any failed fetch.
}

std::string BuildListThread::RemoveExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  // No "." (or nothing at all): one field, returned as it is.
  if (dot == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, dot));
}

void BuildListThread::CopyPhotoFiles(const std::string& /*path*/) {}

std::string BuildListThread::kNoImagesInLibrary(const std::string& language) {
  return fw::System::GetLocalizedString(
      "BuildListThread.kNoImagesInLibrary",
      "This iPod Photo Library contains no photos. If you have added photos using the iPod Photo connector use your "
      "current camera software to import the photos or drag and drop the photos from the DCIM folder on your iPod.",
      language);
}

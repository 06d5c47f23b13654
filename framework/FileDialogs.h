#pragma once
// Folder and save choosers. Like message boxes they go through the presenter
// that fw::testing::DialogScript answers in tests.
#include <string>

#include "framework/Object.h"

namespace fw {

class FolderItem;

// Lets the user pick a folder; nil when cancelled.
Ref<FolderItem> SelectFolder(const std::string& prompt);

// Asks where to save a file named defaultName; filter names the file type
// (e.g. "JPEG image" or "*.jpg"). Nil when cancelled.
Ref<FolderItem> GetSaveFolderItem(const std::string& filter, const std::string& defaultName);

}  // namespace fw

#pragma once
// Folder and save choosers. Like message boxes they go through the presenter
// that fw::testing::DialogScript answers in tests.
#include <string>

#include "framework/core/Object.h"

namespace fw {

class FolderItem;

struct FileType;

// Both choosers open in the folder used last in this run (the folder chosen,
// or the one a file was saved in), else the user's Pictures folder
// ($XDG_PICTURES_DIR), else the home folder.

// Lets the user pick a folder; nil when cancelled.
Ref<FolderItem> SelectFolder(const std::string& prompt);

// Asks where to save a file named defaultName; filter names a declared file
// type (its name, spaces and letter case aside: "JPEGimage" for "JPEG Image")
// or gives patterns ("*.jpg"); empty shows every file. Nil when cancelled.
Ref<FolderItem> GetSaveFolderItem(const std::string& filter, const std::string& defaultName);

// Makes a file type known to the choosers' filters, as Linux dialogs name
// it: "JPEG image (*.jpg *.jpeg)" for a JPEG type.
void DeclareFileType(const Ref<FileType>& type);
// The filter a chooser shows for filter (see GetSaveFolderItem).
std::string ChooserFilter(const std::string& filter);

}  // namespace fw

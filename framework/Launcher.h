#pragma once
// Handing things to the desktop: a web address to the user's browser, a file
// to the application the desktop assigns to it. While the dialog script is
// installed (tests) both are recorded, as kinds "showurl" and "launch" with
// the address or the file's path, and nothing is opened (the script may have
// them refused).
#include <string>

namespace fw {

class FolderItem;

// Opens address in the web browser; false when the desktop refused it.
bool ShowURL(const std::string& address);
// Opens file with its assigned application, brought to the front; false when
// the file is missing or the desktop refused it.
bool Launch(const FolderItem& file, bool activate = true);

}  // namespace fw

#pragma once
// Handing things to the desktop: a web address to the user's browser, a file
// to the application the desktop assigns to it. While the dialog script is
// installed (tests) both are recorded, as kinds "showurl" and "launch" with
// the address or the file's path, and nothing is opened (the script may have
// them refused, at once or later).
#include <functional>
#include <string>

namespace fw {

class FolderItem;

// The desktop's opener (xdg-open) is a program of its own: it may start and
// then find nothing to open the thing with. When it fails so within a few
// seconds, refused is called on the event loop; an opener still running by
// then has handed it to an application, and a later end is no refusal.

// Opens address in the web browser; false when the desktop refused it at once.
bool ShowURL(const std::string& address, std::function<void()> refused = {});
// Opens file with its assigned application, brought to the front; false when
// the file is missing or the desktop refused it at once.
bool Launch(const FolderItem& file, bool activate = true, std::function<void()> refused = {});

}  // namespace fw

#pragma once
// Replacing a file safely: write a new file beside it, then rename it over.

namespace fw {

class FolderItem;

// Flushes from to disk and renames it to to, replacing to in one step; the
// two must be on the same file system. False (and nothing changed) on failure.
bool RenameFile(const FolderItem& from, const FolderItem& to);

}  // namespace fw

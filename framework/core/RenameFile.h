#pragma once
// Replacing a file safely: write a new file beside it, then rename it over.

namespace fw {

class FolderItem;

// Renames from to to, replacing to in one step; the two must be on the same
// file system. With sync, from's bytes reach the disk before the rename and
// the rename before the return (what a replaced file needs to survive a
// crash). False (and nothing changed) on failure, errno telling why.
bool RenameFile(const FolderItem& from, const FolderItem& to, bool sync = true);

}  // namespace fw

#pragma once
// The program's private temporary folder, the one place the tools write to.
// It is found where the program first looks for it:
// "$XDG_RUNTIME_DIR/kestrova-photo" when that setting is an absolute path,
// else "/tmp/kestrova-photo-<uid>". The move to the cache folder, when the
// runtime folder is short of room, is the program's bridge's alone: what the
// tools copy stays here. The program makes the folder; the tools only use it.
#include <string>

class PrivateFolder {
 public:
  static std::string Path();
  // Its real path when it is a folder (not a link) of this user that nobody
  // else may write to; "" otherwise.
  static std::string Checked();
  // True when real (a resolved path) is root or lies below it.
  static bool Inside(const std::string& root, const std::string& real);
};

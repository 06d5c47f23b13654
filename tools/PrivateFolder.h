#pragma once
// The program's private temporary folder, the one place the tools write to.
// It is found as the program finds it: "$XDG_RUNTIME_DIR/kestrova-photo"
// when that setting is an absolute path, else "/tmp/kestrova-photo-<uid>".
// The program makes it; the tools only use it.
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

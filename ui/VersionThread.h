#pragma once
// The update check's deciding half: waits for the version file's download,
// reads it, and either offers the new version in NewVersionWindow or starts
// the main window's device search. Each check makes a new one and runs it once.
#include <string>
#include <vector>

#include "framework/core/Thread.h"

class VersionThread : public fw::Thread {
 public:
  // The version file's name in the temporary folder.
  static const char* const kVersionFileName;
  // The largest version file read; anything longer is not ours.
  static constexpr int kMaxVersionFileBytes = 4096;

  // What a version file offers. Valid only for a small UTF-8 text whose line 1
  // is a version number and line 2 an http or https address; lines trimmed.
  struct VersionFile {
    bool valid = false;
    std::string version, address, features;
    bool hasFeatures = false;
  };
  static VersionFile Parse(const std::string& bytes);

  // Digits separated by single dots ("2", "2.1.10").
  static bool IsVersionNumber(const std::string& text);
  // Compares version numbers part by part as numbers, missing parts as 0:
  // negative, 0 or positive as a is older, the same or newer than b.
  static int CompareVersions(const std::string& a, const std::string& b);
  // An http: or https: address with a host.
  static bool IsWebAddress(const std::string& text);

 protected:
  void Event_Run() override;
};

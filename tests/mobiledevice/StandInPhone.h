#pragma once
// How a stand-in phone answers: its lockdownd (StandInLockdownd) and its
// file service (StandInAfc).
#include <cstdint>
#include <map>
#include <string>

struct StandInPhone {
  // The port lockdownd hands out for the file service.
  static constexpr uint16_t kAfcPort = 49152;

  std::string productVersion = "17.4";  // "": it gives none
  // Request -> the error lockdownd answers it with ("PasswordProtected",
  // "InvalidHostID" ...); the others succeed, bar two: the stand-in never
  // pairs (Pair is answered "UserDeniedPairing" unless told another error),
  // and a phone of iOS 11 or later refuses ValidatePair.
  std::map<std::string, std::string> errors;
  // What the file service shows: the device's model, and its files by path
  // ("/PhotoData/Photos.sqlite"); their folders are there too.
  std::string model = "iPhone14,2";
  std::map<std::string, std::string> files;
};

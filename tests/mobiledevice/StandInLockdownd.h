#pragma once
// One connection to a stand-in device's lockdownd (port 62078), served on
// the calling thread until either side closes it: property lists framed by
// their length, as lockdownd takes them, and the requests the real backend
// and libimobiledevice send: QueryType, GetValue, ValidatePair, Pair,
// StartSession (then the TLS session, until StopSession), StopSession,
// StartService and Goodbye, each answered as the phone is set to answer.
#include <openssl/types.h>
#include <plist/plist.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

class StandInLockdownd {
 public:
  // How the phone answers.
  struct Phone {
    std::string productVersion = "17.4";  // "": it gives none
    // Request -> the error it is answered with ("PasswordProtected",
    // "InvalidHostID" ...); the others succeed, bar two: the stand-in never
    // pairs (Pair is answered "UserDeniedPairing" unless told another
    // error), and a phone of iOS 11 or later refuses ValidatePair.
    std::map<std::string, std::string> errors;
  };

  // seen hears the name of each request as it comes ("GetValue
  // ProductVersion" for a value), on this thread.
  StandInLockdownd(int fd, Phone phone, std::function<void(const std::string&)> seen);
  ~StandInLockdownd();
  StandInLockdownd(const StandInLockdownd&) = delete;
  StandInLockdownd& operator=(const StandInLockdownd&) = delete;

  // Answers requests until the connection ends. The descriptor stays the caller's.
  void Serve();

 private:
  bool ReadAll(void* data, size_t size);
  bool WriteAll(const void* data, size_t size);
  bool Receive(plist_t* message);
  bool Send(plist_t message);
  bool StartTls();
  void EndTls();

  int fd_;
  Phone phone_;
  std::function<void(const std::string&)> seen_;
  SSL* ssl_ = nullptr;
};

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
#include <string>

#include "tests/mobiledevice/StandInPhone.h"

class StandInLockdownd {
 public:
  // seen hears the name of each request as it comes ("GetValue
  // ProductVersion" for a value), on this thread.
  StandInLockdownd(int fd, StandInPhone phone, std::function<void(const std::string&)> seen);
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
  StandInPhone phone_;
  std::function<void(const std::string&)> seen_;
  SSL* ssl_ = nullptr;
};

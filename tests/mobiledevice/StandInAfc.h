#pragma once
// One connection to a stand-in phone's file service (AFC), served on the
// calling thread until either side closes it: the packets libimobiledevice
// sends for the device information, a file's information, and opening,
// seeking in, reading and closing files, answered from the phone's files.
#include <cstdint>
#include <map>
#include <string>

#include "tests/mobiledevice/StandInPhone.h"

class StandInAfc {
 public:
  StandInAfc(int fd, StandInPhone phone);
  // Answers packets until the connection ends. The descriptor stays the caller's.
  void Serve();

 private:
  struct Open {
    std::string path;
    uint64_t offset = 0;
  };
  bool Reply(uint64_t packet, uint64_t operation, const std::string& data);
  bool Status(uint64_t packet, uint64_t code);
  bool IsFolder(const std::string& path) const;

  int fd_;
  StandInPhone phone_;
  std::map<uint64_t, Open> open_;
  uint64_t nextHandle_ = 1;
};

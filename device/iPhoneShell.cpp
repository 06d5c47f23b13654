#include "device/iPhoneShell.h"

#include <string>

namespace {
const char* const kSeparator = " ||| ";
}

void iPhoneShell::getfile(const std::string& remote, const fw::FolderItem& local, int32_t maxSize) {
  if (!isConnectediPhone || !isRegisterediPhone) return;
  WriteLine("gfr " + remote + kSeparator + local.NativePath() + kSeparator + std::to_string(maxSize));
  waitingForFile = true;
}

void iPhoneShell::getfilePartial(const std::string& remote, const fw::FolderItem& local, int32_t offset,
                                 int32_t length) {
  if (!isConnectediPhone || !isRegisterediPhone) return;
  WriteLine("getPart " + remote + kSeparator + local.NativePath() + kSeparator + std::to_string(length) + kSeparator +
            std::to_string(offset));
  waitingForFile = true;
}

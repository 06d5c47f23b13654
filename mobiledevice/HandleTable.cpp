#include "mobiledevice/HandleTable.h"

#include <atomic>

uint64_t NextHandleNumber() {
  // Spaced like aligned addresses, well clear of 0.
  static std::atomic<uint64_t> next{0x10000};
  return next.fetch_add(0x10, std::memory_order_relaxed);
}

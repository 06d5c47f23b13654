#include "framework/core/CpuFeatures.h"

#include <algorithm>
#include <atomic>

namespace fw {

namespace {

SimdLevel Detect() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
  // The checks include the system's saving of the wide registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return SimdLevel::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
  return SimdLevel::kSse2;
#elif defined(__SSE2__)
  // Vector code built for SSE2 without a compiler to check the wider sets.
  return SimdLevel::kSse2;
#else
  return SimdLevel::kPortable;
#endif
}

std::atomic<int> g_detected{-1};
std::atomic<SimdLevel> g_ceiling{SimdLevel::kAvx512};

SimdLevel Detected() {
  int d = g_detected.load(std::memory_order_relaxed);
  if (d < 0) {
    d = static_cast<int>(Detect());
    g_detected.store(d, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(d);
}

SimdLevel InForce() { return std::min(Detected(), g_ceiling.load(std::memory_order_relaxed)); }

}  // namespace

namespace internal {

SimdLevel DetectSimd() {
  // A LimitSimd racing with the first detection has stored the newer level: keep it.
  int expected = -1;
  simdLevel.compare_exchange_strong(expected, static_cast<int>(InForce()), std::memory_order_relaxed);
  return static_cast<SimdLevel>(simdLevel.load(std::memory_order_relaxed));
}

}  // namespace internal

SimdLevel LimitSimd(SimdLevel ceiling) {
  const SimdLevel previous = g_ceiling.exchange(ceiling, std::memory_order_relaxed);
  internal::simdLevel.store(static_cast<int>(InForce()), std::memory_order_relaxed);
  return previous;
}

}  // namespace fw

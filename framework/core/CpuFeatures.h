#pragma once
// The vector instruction sets the program may use, checked once for the
// whole program.
//
// Code with vector kernels asks Simd() each time it picks one (per call, per
// picture, per row loop: it is one relaxed load) and runs the widest kernel
// at or below that level, the scalar one at kPortable. It never keeps the
// choice in a static, function-local or not: a ceiling set later by
// LimitSimd must still apply, which is how every kernel gets checked against
// the scalar one on a machine that has them all. Every kernel gives exactly
// the scalar kernel's result.

#include <atomic>

namespace fw {

// Ordered: a level includes every level before it.
enum class SimdLevel {
  kPortable,  // plain C++
  kSse2,
  kAvx2,
  kAvx512,    // avx512f and avx512bw
};

namespace internal {
// The level in force, -1 until first asked. Constant-initialised, so it is
// right even for code that runs before the program's static initialisers.
inline std::atomic<int> simdLevel{-1};
SimdLevel DetectSimd();
}  // namespace internal

// The best level both the processor and this build have, capped by the
// ceiling (kAvx512 until LimitSimd says otherwise). Any thread may call it;
// after the first call it is one relaxed load.
inline SimdLevel Simd() {
  const int level = internal::simdLevel.load(std::memory_order_relaxed);
  return level >= 0 ? static_cast<SimdLevel>(level) : internal::DetectSimd();
}

// Sets the ceiling and returns the previous one; takes effect with the next
// call of Simd() on any thread.
SimdLevel LimitSimd(SimdLevel ceiling);

// Lowers the ceiling for a scope, then puts the previous one back.
class SimdCeiling {
 public:
  explicit SimdCeiling(SimdLevel ceiling) : previous_(LimitSimd(ceiling)) {}
  ~SimdCeiling() { LimitSimd(previous_); }
  SimdCeiling(const SimdCeiling&) = delete;
  SimdCeiling& operator=(const SimdCeiling&) = delete;

 private:
  SimdLevel previous_;
};

}  // namespace fw

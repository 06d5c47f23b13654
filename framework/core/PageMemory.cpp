#include "framework/core/PageMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace fw {

size_t PageMemory::Capacity(size_t bytes) {
  if (bytes >= kHugePage) return (bytes + kHugePage - 1) & ~(kHugePage - 1);
  return (bytes + kAlignment - 1) & ~(kAlignment - 1);
}

void* PageMemory::Allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t capacity = Capacity(bytes);
  if (capacity < bytes) return nullptr;  // rounding wrapped
  if (capacity < kHugePage) return std::aligned_alloc(kAlignment, capacity);
  // One huge page more than asked, so that a boundary lies inside; the
  // ends outside it go back at once.
  const size_t mapped = capacity + kHugePage;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + mapped, used = aligned + capacity;
  if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
  // Only advice: without huge pages the memory still works, page by page.
  ::madvise(reinterpret_cast<void*>(aligned), capacity, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void PageMemory::Release(void* memory, size_t bytes) {
  if (!memory) return;
  const size_t capacity = Capacity(bytes);
  if (capacity < kHugePage) {
    std::free(memory);
  } else {
    ::munmap(memory, capacity);
  }
}

}  // namespace fw

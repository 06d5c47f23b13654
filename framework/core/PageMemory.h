#pragma once
// Memory for large buffers that are written once, from one place: a block
// of at least 2 MiB is taken from the system on a huge-page boundary and
// asked for huge pages, so that touching it first costs one fault per 2 MiB
// rather than one per 4 KiB page (a first touch is most of what filling a
// new buffer costs); a smaller one comes from the heap on a cache-line
// boundary (a copy into memory off such a boundary runs several times
// slower). Neither is cleared.
#include <cstddef>

namespace fw {

class PageMemory {
 public:
  static constexpr size_t kHugePage = size_t{2} << 20;
  static constexpr size_t kAlignment = 64;

  // bytes of memory, or nullptr when there is none; bytes is rounded up to a
  // whole line (whole huge pages for a large block).
  static void* Allocate(size_t bytes);
  // Gives back what Allocate gave for the same bytes.
  static void Release(void* memory, size_t bytes);
  // What Allocate really takes for bytes.
  static size_t Capacity(size_t bytes);
};

}  // namespace fw

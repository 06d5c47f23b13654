#pragma once
// The floor of reading files: each read to its end in chunks into one
// buffer that is used again for every chunk, as cat reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// cat's buffer: 128 KiB on a page boundary (a copy into memory off a
// 64-byte boundary runs several times slower).
struct ChunkBuffer {
  static constexpr size_t kSize = 128 * 1024;
  char* data = static_cast<char*>(std::aligned_alloc(4096, kSize));
  ChunkBuffer() { std::memset(data, 0, kSize); }
  ~ChunkBuffer() { std::free(data); }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
};

// Reads each file to its end; the bytes read, -1 when one cannot be opened.
inline int64_t ReadInChunks(const std::vector<std::string>& paths, ChunkBuffer& buffer) {
  int64_t total = 0;
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    for (ssize_t n; (n = ::read(fd, buffer.data, ChunkBuffer::kSize)) > 0;) total += n;
    ::close(fd);
  }
  benchmark::DoNotOptimize(buffer.data);
  return total;
}

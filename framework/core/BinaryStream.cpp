/*
 * Buffered access to one regular file through positional system calls, with the stream's own
 * position_ deciding where each call lands. Read and the number readers use a read-ahead cache,
 * block reads go straight to the file, and writes collect in a pending buffer until they reach 64
 * KiB, start somewhere else, or a read, Sync or Close needs them in the file. Reading flushes the
 * pending bytes first and writing empties the cache, so the two buffers do not hold bytes at the
 * same time. A failed write sets writeError_, which stays set and is what Sync and Close report.
 */
#include "framework/core/BinaryStream.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "framework/core/FolderItem.h"
#include "framework/core/RegularFile_p.h"

namespace fw {

namespace {
constexpr size_t kChunk = 64 * 1024;
}  // namespace

// Reads go through a small cache and writes are gathered while they run on
// from each other, so field-by-field streams do not cost a call per field.
struct BinaryStream::Impl {
  // Owned by Impl once set; -1 means closed, and methods test for it before they touch the file.
  int fd = -1;
  bool writable = false;
  int64_t size = 0;  // the file's length, pending writes included

  // File offset of the first byte in cache.
  int64_t cacheStart = 0;
  std::string cache;

  // File offset where the first pending byte belongs; the rest follow without gaps.
  int64_t pendingStart = 0;
  std::string pending;

  // Closes the descriptor when Open or Create gives up after handing it over, as on a failed fstat
  // or ftruncate. Close sets fd to -1, so it is not closed twice.
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  // Writes out all of pending, resuming after partial writes and interrupted calls. On failure the
  // buffer is emptied too: the unwritten rest is dropped, not tried again, and the caller has to
  // record the error.
  bool Flush() {
    size_t done = 0;
    while (done < pending.size()) {
      ssize_t n = ::pwrite(fd, pending.data() + done, pending.size() - done, static_cast<off_t>(pendingStart + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        pending.clear();
        return false;
      }
      done += static_cast<size_t>(n);
    }
    pending.clear();
    return true;
  }

  // Up to count bytes from offset, fewer at the end of the file.
  std::string ReadAt(int64_t offset, int64_t count) {
    if (count <= 0) return std::string();
    // Only a range wholly inside the cache is served from it. With 65536 bytes cached from offset
    // 0, 4 bytes at 65534 would end at 65538, so the cache is refilled starting at 65534.
    if (offset >= cacheStart && offset + count <= cacheStart + static_cast<int64_t>(cache.size()))
      return cache.substr(static_cast<size_t>(offset - cacheStart), static_cast<size_t>(count));
    if (count < static_cast<int64_t>(kChunk)) {
      cacheStart = offset;
      cache = RawRead(offset, static_cast<int64_t>(kChunk));
      return cache.substr(0, static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(cache.size()))));
    }
    // A read of a full chunk or more bypasses the cache and leaves it as it is.
    return RawRead(offset, count);
  }

  std::string RawRead(int64_t offset, int64_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      // End of file and a read error both stop here; the caller just gets a shorter string.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
  }
};

BinaryStream::BinaryStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Pending bytes are still written here, but the result is lost; a caller who must know calls Close
// first.
BinaryStream::~BinaryStream() { Close(); }

Ref<BinaryStream> BinaryStream::Open(const FolderItem& file, bool readWrite) {
  int fd = internal::OpenRegularFile(file.NativePath(), readWrite ? O_RDWR : O_RDONLY);
  if (fd < 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->fd = fd;
  impl->writable = readWrite;
  struct stat st;
  if (::fstat(fd, &st) != 0) return nullptr;
  impl->size = static_cast<int64_t>(st.st_size);
  return Ref<BinaryStream>(new BinaryStream(std::move(impl)));
}

Ref<BinaryStream> BinaryStream::Create(const FolderItem& file) {
  const std::string& path = file.NativePath();
  if (path.empty()) return nullptr;
  struct stat st;
  // Not even opened: opening a device can have effects of its own.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return nullptr;
  // Truncated only once it is known to be a regular file.
  int fd = internal::OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  // O_NOFOLLOW makes the open fail with ELOOP when the last part of the path is a link, so errno
  // has to be tested before any other call can change it.
  if (fd < 0 && errno == ELOOP) {
    // A link in the way is replaced by the new file, not written through.
    if (::unlink(path.c_str()) != 0) return nullptr;
    // O_EXCL makes this fail if something else has taken the name since the unlink.
    fd = internal::OpenRegularFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  }
  if (fd < 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->fd = fd;
  impl->writable = true;
  // The size in Impl starts at 0, which matches the file only because it is emptied here.
  if (::ftruncate(fd, 0) != 0) return nullptr;
  return Ref<BinaryStream>(new BinaryStream(std::move(impl)));
}

Ref<BinaryStream> BinaryStream::CreateUnique(const FolderItem& folder, const std::string& prefix,
                                             Ref<FolderItem>* created, bool shared) {
  if (created) *created = nullptr;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[10];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      // No entropy to be had: the time and a counter still differ per try.
      static std::atomic<uint64_t> counter{0};
      uint64_t v = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<uint64_t>(::getpid()) << 40) ^ (counter++ * 0x9E3779B97F4A7C15ull);
      // Shifts by six bits before taking each low byte, so the ten bytes come from different,
      // overlapping parts of v.
      for (unsigned char& b : noise) b = static_cast<unsigned char>(v >>= 6);
    }
    std::string name = prefix;
    // Picks among 62 characters, the terminating NUL left out: byte 200 gives 200 % 62 = 14, the
    // letter 'o'.
    for (unsigned char b : noise) name.push_back(kLetters[b % (sizeof kLetters - 1)]);
    auto item = folder.Child(name);
    if (!item) return nullptr;
    // O_EXCL: a name that is there already, whatever it is, is never opened.
    int fd = internal::OpenRegularFile(item->NativePath(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                                       shared ? 0666 : 0600);
    if (fd < 0) {
      // Only a name clash leads to another draw, up to 100 in all; other errors end the search.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->writable = true;
    if (created) *created = item;
    return Ref<BinaryStream>(new BinaryStream(std::move(impl)));
  }
  return nullptr;
}

int64_t BinaryStream::Length() const { return impl_ ? impl_->size : 0; }

// Worked out from the position, not from eof_, so moving back before the end makes it false again.
bool BinaryStream::EndOfFile() const { return position_ < 0 || position_ >= Length(); }

std::string BinaryStream::Read(int64_t count) {
  if (!impl_ || impl_->fd < 0 || count <= 0 || position_ < 0 || position_ >= impl_->size) {
    if (count > 0) eof_ = true;
    return std::string();
  }
  // Pending bytes must be in the file before it is read, or the read would miss them.
  if (!impl_->pending.empty() && !impl_->Flush()) writeError_ = true;
  // Never more than the file holds, whatever count says.
  int64_t n = std::min(count, impl_->size - position_);
  std::string out = impl_->ReadAt(position_, n);
  position_ += static_cast<int64_t>(out.size());
  // Compared with the count asked for, not the clamped one: at position 8 of a 10-byte file,
  // Read(4) returns 2 bytes and sets eof_.
  if (static_cast<int64_t>(out.size()) < count) eof_ = true;
  return out;
}

MemoryBlock BinaryStream::ReadBlock(int64_t count) {
  if (!impl_ || impl_->fd < 0 || count <= 0 || position_ < 0 || position_ >= impl_->size) {
    if (count > 0) eof_ = true;
    return MemoryBlock(0);
  }
  MemoryBlock block = MemoryBlock::Uninitialized(std::min(count, impl_->size - position_));
  // Trims the block to the bytes really read, so none of its uninitialised memory is handed out.
  block.SetSize(ReadInto(block.Data(), block.Size()));
  // ReadInto was given the clamped size and cannot see that count asked for more.
  if (block.Size() < count) eof_ = true;
  return block;
}

int64_t BinaryStream::ReadInto(void* into, int64_t count) {
  if (!impl_ || impl_->fd < 0 || count <= 0 || position_ < 0 || position_ >= impl_->size) {
    if (count > 0) eof_ = true;
    return 0;
  }
  // The cache is neither used nor filled here, but the pending bytes still have to go out first.
  if (!impl_->pending.empty() && !impl_->Flush()) writeError_ = true;
  auto* to = static_cast<char*>(into);
  const int64_t wanted = std::min(count, impl_->size - position_);
  int64_t got = 0;
  while (got < wanted) {
    ssize_t n = ::pread(impl_->fd, to + got, static_cast<size_t>(wanted - got), static_cast<off_t>(position_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  position_ += got;
  if (got < count) eof_ = true;
  return got;
}

uint64_t BinaryStream::ReadUnsigned(int width) {
  // The position moves past whatever bytes were there, even when the value turns out to be cut
  // off.
  std::string b = Read(width);
  // A value cut off by the end of the file reads as 0.
  if (static_cast<int>(b.size()) < width) return 0;
  uint64_t v = 0;
  // Takes the most significant byte first: bytes 34 12 (hex) give 0x1234 when LittleEndian is set
  // and 0x3412 when not.
  for (int i = 0; i < width; ++i) {
    uint8_t byte = static_cast<uint8_t>(b[static_cast<size_t>(LittleEndian ? width - 1 - i : i)]);
    v = (v << 8) | byte;
  }
  return v;
}

uint8_t BinaryStream::ReadByte() { return static_cast<uint8_t>(ReadUnsigned(1)); }
// The cast brings the sign back: 0xFFFE becomes -2.
int16_t BinaryStream::ReadShort() { return static_cast<int16_t>(ReadUnsigned(2)); }
uint16_t BinaryStream::ReadUShort() { return static_cast<uint16_t>(ReadUnsigned(2)); }
int32_t BinaryStream::ReadLong() { return static_cast<int32_t>(ReadUnsigned(4)); }
uint32_t BinaryStream::ReadUInt32() { return static_cast<uint32_t>(ReadUnsigned(4)); }
bool BinaryStream::ReadBoolean() { return ReadByte() != 0; }

std::string BinaryStream::ReadPString() {
  if (EndOfFile()) {
    eof_ = true;
    return std::string();
  }
  int length = ReadByte();
  // Text cut off by the end of the file comes back short: a length byte of 5 with 3 bytes left
  // gives those 3.
  return Read(length);
}

void BinaryStream::Write(const std::string& bytes) {
  if (bytes.empty()) return;
  if (!impl_ || impl_->fd < 0 || !impl_->writable || position_ < 0) {
    writeError_ = true;
    return;
  }
  Impl& s = *impl_;
  // The cached bytes may cover the range being overwritten.
  s.cache.clear();
  // Bytes join the pending run only where it ends: with 8 bytes pending from 100, a write at 108
  // is appended, while one at 50 flushes them and starts a new run.
  if (s.pending.empty() || position_ != s.pendingStart + static_cast<int64_t>(s.pending.size())) {
    if (!s.pending.empty() && !s.Flush()) writeError_ = true;
    s.pendingStart = position_;
  }
  s.pending += bytes;
  position_ += static_cast<int64_t>(bytes.size());
  // Overwriting inside the file leaves the size alone; only a write past the end raises it.
  s.size = std::max(s.size, position_);
  if (s.pending.size() >= kChunk && !s.Flush()) writeError_ = true;
}

void BinaryStream::WriteUnsigned(int width, uint64_t v) {
  std::string b(static_cast<size_t>(width), '\0');
  for (int i = 0; i < width; ++i) {
    // Byte i of the value, counted from the least significant, goes to place i or to its mirror:
    // 0x1234 is written as 34 12, or as 12 34 when LittleEndian is off.
    b[static_cast<size_t>(LittleEndian ? i : width - 1 - i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  Write(b);
}

void BinaryStream::WriteByte(uint8_t v) { WriteUnsigned(1, v); }
void BinaryStream::WriteShort(int16_t v) { WriteUnsigned(2, static_cast<uint16_t>(v)); }
void BinaryStream::WriteUShort(uint16_t v) { WriteUnsigned(2, v); }
void BinaryStream::WriteLong(int32_t v) { WriteUnsigned(4, static_cast<uint32_t>(v)); }
void BinaryStream::WriteUInt32(uint32_t v) { WriteUnsigned(4, v); }
void BinaryStream::WriteBoolean(bool v) { WriteUnsigned(1, v ? 1 : 0); }

void BinaryStream::WritePString(const std::string& text) {
  // The length has to fit in one byte; the cut counts bytes, not characters.
  std::string t = text.substr(0, 255);
  WriteByte(static_cast<uint8_t>(t.size()));
  Write(t);
}

bool BinaryStream::Sync() {
  if (!impl_ || impl_->fd < 0) return !writeError_;
  if (!impl_->pending.empty() && !impl_->Flush()) writeError_ = true;
  // Must follow the flush, since fsync covers only what has been handed to the system.
  if (impl_->writable && ::fsync(impl_->fd) != 0) writeError_ = true;
  return !writeError_;
}

bool BinaryStream::Close() {
  if (impl_ && impl_->fd >= 0) {
    if (!impl_->pending.empty() && !impl_->Flush()) writeError_ = true;
    int fd = impl_->fd;
    // Marked closed before the call, so a second Close, or the destructor after it, skips this
    // block and just reports the earlier result.
    impl_->fd = -1;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && impl_->writable) writeError_ = true;
  }
  return !writeError_;
}

}  // namespace fw

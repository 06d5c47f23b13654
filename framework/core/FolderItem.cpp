#include "framework/core/FolderItem.h"
#include "framework/core/TestHooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/RegularFile_p.h"

namespace fw {

struct FolderItem::Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  struct timespec readAt {};
  std::vector<std::string> names;
};

namespace {

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t Nanos(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// File times tick coarsely (a few ms), so a change made in the same tick as
// a listing leaves the folder's times as they were. A listing is trusted
// only when it was read well after the folder last changed.
constexpr int64_t kTimeTickMargin = 100 * 1000000;

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closes now; false when the close reported an error (a late write failure).
  bool Close() {
    int f = fd;
    fd = -1;
    return f < 0 || ::close(f) == 0;
  }
};

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

FolderItem::FolderItem(std::string path) : path_(Trimmed(std::move(path))) {}

Ref<FolderItem> FolderItem::Child(const std::string& name) const {
  // Names come from device databases too: anything that is not exactly one
  // component could step outside this folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  if (path_ == "/") return std::make_shared<FolderItem>("/" + name);
  return std::make_shared<FolderItem>(path_ + "/" + name);
}

Ref<FolderItem> FolderItem::Parent() const {
  if (path_.empty() || path_ == "/") return nullptr;
  size_t slash = path_.rfind('/');
  if (slash == std::string::npos) return nullptr;
  if (slash == 0) return std::make_shared<FolderItem>("/");
  return std::make_shared<FolderItem>(path_.substr(0, slash));
}

const FolderItem::Listing* FolderItem::CurrentListing() const {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    lastError_ = errno;
    listing_.reset();
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    lastError_ = ENOTDIR;
    listing_.reset();
    return nullptr;
  }
  if (listing_ && listing_->dev == st.st_dev && listing_->ino == st.st_ino &&
      SameTime(listing_->mtime, st.st_mtim) && SameTime(listing_->ctime, st.st_ctim) &&
      Nanos(listing_->readAt) - std::max(Nanos(st.st_mtim), Nanos(st.st_ctim)) > kTimeTickMargin)
    return listing_.get();

  DIR* dir = ::opendir(path_.c_str());
  if (!dir) {
    lastError_ = errno;
    listing_.reset();
    return nullptr;
  }
  auto fresh = std::make_shared<Listing>();
  ::clock_gettime(CLOCK_REALTIME, &fresh->readAt);
  fresh->dev = st.st_dev;
  fresh->ino = st.st_ino;
  fresh->mtime = st.st_mtim;
  fresh->ctime = st.st_ctim;
  while (struct dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    fresh->names.push_back(std::move(n));
  }
  ::closedir(dir);
  std::sort(fresh->names.begin(), fresh->names.end());
  lastError_ = 0;
  listing_ = std::move(fresh);
  return listing_.get();
}

int FolderItem::Count() const {
  // Count and Item share one listing while the folder stays as it was, so a
  // loop over 1..Count reads the folder once.
  const Listing* l = CurrentListing();
  return l ? static_cast<int>(l->names.size()) : 0;
}

Ref<FolderItem> FolderItem::Item(int index) const {
  const Listing* l = CurrentListing();
  if (!l || index < 1 || static_cast<size_t>(index) > l->names.size()) return nullptr;
  return Child(l->names[static_cast<size_t>(index - 1)]);
}

bool FolderItem::Exists() const {
  struct stat st;
  if (path_.empty()) return false;
  return ::lstat(path_.c_str(), &st) == 0;
}

bool FolderItem::Directory() const {
  struct stat st;
  return !path_.empty() && ::lstat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::IsFile() const {
  struct stat st;
  return !path_.empty() && ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderItem::IsLink() const {
  struct stat st;
  return !path_.empty() && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string FolderItem::RealPath() const {
  std::string head = path_, tail;
  while (!head.empty()) {
    if (char* real = ::realpath(head.c_str(), nullptr)) {
      std::string r(real);
      ::free(real);
      if (tail.empty()) return r;
      if (r != "/") r.push_back('/');
      r.append(tail);
      return r;
    }
    size_t slash = head.rfind('/');
    if (slash == std::string::npos) return {};
    std::string name = head.substr(slash + 1);
    // Past the first missing folder nothing resolves ".." any more: taken as
    // text it would let a path that leaves a folder pass for one inside it.
    if (name == "." || name == "..") return {};
    if (!name.empty()) {
      if (!tail.empty()) tail.insert(0, 1, '/');
      tail.insert(0, name);
    }
    if (slash == 0 && name.empty()) return {};
    head.resize(slash == 0 ? 1 : slash);  // "/" itself, or the parent
  }
  return {};
}

std::string FolderItem::Name() const {
  if (path_ == "/") return path_;
  size_t slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

int64_t FolderItem::Length() const {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

namespace {
std::mutex gPretendMutex;
std::map<std::string, int64_t> gPretendedFree;
}  // namespace

int64_t FolderItem::FreeSpace() const {
  {
    std::lock_guard<std::mutex> lock(gPretendMutex);
    for (const auto& [folder, bytes] : gPretendedFree)
      if (path_ == folder || path_.rfind(folder + "/", 0) == 0) return bytes;
  }
  std::string at = path_;
  struct statvfs fs;
  while (::statvfs(at.c_str(), &fs) != 0) {
    if (errno != ENOENT || at.empty() || at == "/") return -1;
    const size_t slash = at.rfind('/');
    at = slash == 0 ? "/" : at.substr(0, slash == std::string::npos ? 0 : slash);
  }
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

namespace testing {
void PretendFreeSpace(const std::string& folder, int64_t bytes) {
  std::lock_guard<std::mutex> lock(gPretendMutex);
  if (bytes < 0)
    gPretendedFree.erase(folder);
  else
    gPretendedFree[folder] = bytes;
}
}  // namespace testing

bool FolderItem::Delete() {
  struct stat st;
  if (::lstat(path_.c_str(), &st) != 0) {
    lastError_ = errno;
    return false;
  }
  // lstat and unlink/rmdir act on a link itself, never on what it points to.
  int rc = S_ISDIR(st.st_mode) ? ::rmdir(path_.c_str()) : ::unlink(path_.c_str());
  lastError_ = rc == 0 ? 0 : errno;
  listing_.reset();
  return rc == 0;
}

bool FolderItem::CreateAsFolder() {
  if (::mkdir(path_.c_str(), 0777) == 0) {
    lastError_ = 0;
    return true;
  }
  lastError_ = errno;
  if (lastError_ == EEXIST && Directory()) {
    lastError_ = 0;
    return true;
  }
  return false;
}

bool FolderItem::CopyFileTo(const FolderItem& dest) const {
  struct stat src;
  if (::stat(path_.c_str(), &src) != 0) {
    lastError_ = errno;
    return false;
  }
  if (!S_ISREG(src.st_mode)) {
    lastError_ = EISDIR;
    return false;
  }
  std::string target = dest.NativePath();
  struct stat dst;
  if (::stat(target.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode)) {
    auto inside = dest.Child(Name());
    if (!inside) {
      lastError_ = EINVAL;
      return false;
    }
    target = inside->NativePath();
  }
  Fd in(internal::OpenRegularFile(path_, O_RDONLY));
  if (in.fd < 0) {
    lastError_ = errno;
    return false;
  }
  // Not truncated on open: first make sure it is a regular file and not the
  // source itself, which would be emptied before the copy.
  Fd out(internal::OpenRegularFile(target, O_WRONLY | O_CREAT, 0666));
  if (out.fd < 0) {
    lastError_ = errno;
    return false;
  }
  if (::fstat(in.fd, &src) != 0 || ::fstat(out.fd, &dst) != 0) {
    lastError_ = errno;
    return false;
  }
  if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    lastError_ = EINVAL;
    return false;
  }
  // An empty file is left as it is: truncating one that ext4 sees as
  // replaced makes the close wait for its blocks to reach the disk.
  if (dst.st_size != 0 && ::ftruncate(out.fd, 0) != 0) {
    lastError_ = errno;
    return false;
  }
  int err = 0;
  // The kernel copies without a trip through our memory where it can; a
  // file system that cannot falls back to reads and writes.
  bool fallback = false;
  for (;;) {
    ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      fallback = true;
      break;
    }
    if (n < 0) err = errno;
    if (n <= 0) break;
  }
  if (fallback) {
    std::vector<char> buf(128 << 10);
    for (;;) {
      ssize_t n = ::read(in.fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      if (n == 0) break;
      if (!WriteAll(out.fd, buf.data(), static_cast<size_t>(n))) {
        err = errno;
        break;
      }
    }
  }
  // The copy keeps the source's dates, as the file copies of the desktop the
  // program was made for do (a file system that takes none leaves them new).
  if (err == 0) {
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    (void)::futimens(out.fd, times);
  }
  if (!out.Close() && err == 0) err = errno;
  if (err != 0) {
    // A half-written copy must not pass for the photo.
    ::unlink(target.c_str());
    lastError_ = err;
    return false;
  }
  lastError_ = 0;
  return true;
}

Date FolderItem::ModificationDate() const {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    lastError_ = errno;
    return Date(0.0);
  }
  return Date::FromUnixTime(static_cast<int64_t>(st.st_mtim.tv_sec));
}

bool FolderItem::SetModificationDate(const Date& d) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // leave the access time alone
  times[1].tv_sec = static_cast<time_t>(d.ToUnixTime());
  times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, path_.c_str(), times, 0) != 0) {
    lastError_ = errno;
    return false;
  }
  lastError_ = 0;
  return true;
}

std::string FolderItem::ReadAll() const {
  Fd in(internal::OpenRegularFile(path_, O_RDONLY));
  if (in.fd < 0) {
    lastError_ = errno;
    throw NilObjectException("cannot open " + path_);
  }
  struct stat st;
  if (::fstat(in.fd, &st) != 0) {
    lastError_ = errno;
    throw NilObjectException("cannot read " + path_);
  }
  std::string bytes;
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  // Read to the end rather than trusting the size: /proc files report 0.
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lastError_ = errno;
      throw NilObjectException("cannot read " + path_);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  lastError_ = 0;
  return bytes;
}

}  // namespace fw

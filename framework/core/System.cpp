#include "framework/core/System.h"
#include "framework/core/TestHooks.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Thread.h"

namespace fw {
namespace System {

namespace {

// The platform version this layer stands in for.
constexpr int32_t kDefaultSystemVersion = 0x1068;  // 10.6.8

// "10.5.7" as binary-coded decimal (0x1057); false when the text is no version.
bool VersionToBCD(const std::string& text, int32_t& value) {
  std::vector<int> parts;
  size_t start = 0;
  while (start <= text.size() && parts.size() < 4) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    if (dot == start || dot - start > 4) return false;
    int n = 0;
    for (size_t i = start; i < dot; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      n = n * 10 + (text[i] - '0');
    }
    parts.push_back(n);
    start = dot + 1;
  }
  if (parts.empty() || parts.size() > 3 || start <= text.size()) return false;
  // One BCD digit each for minor and bug-fix numbers, two for the major one;
  // larger numbers stop at 9 (and 99) as the platform itself reports them.
  int major = parts[0] > 99 ? 99 : parts[0];
  int minor = parts.size() > 1 ? (parts[1] > 9 ? 9 : parts[1]) : 0;
  int fix = parts.size() > 2 ? (parts[2] > 9 ? 9 : parts[2]) : 0;
  value = ((major / 10) << 12) | ((major % 10) << 8) | (minor << 4) | fix;
  return true;
}

constexpr int kOpenFlags = RTLD_LAZY | RTLD_LOCAL;

// The library being loaded ahead, by one thread; joined by the next
// LoadFunction. Never destroyed: a bind may come as statics go (a load still
// running then is as safe as the exit of any program with threads: the loader
// holds the exit back until the library is in).
class AheadLoad {
 public:
  static AheadLoad& Get() {
    static AheadLoad* ahead = new AheadLoad;
    return *ahead;
  }

  void Start(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    // One no bind took is given up.
    if (thread_.joinable()) thread_.join();
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
    path_ = path;
    thread_ = std::thread([this, path] {
      try {
        handle_ = ::dlopen(path.c_str(), kOpenFlags);
      } catch (...) {
        // A library's start-up code may throw: the bind tries again and says so.
        // No cooperative thread runs on this one, so nothing of theirs can pass here.
      }
    });
  }

  // Waits for a load ahead; the handle it holds when it was of path (the
  // caller closes it), else nullptr.
  void* Finish(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    if (thread_.joinable()) thread_.join();
    if (!handle_ || path != path_) return nullptr;
    void* h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  std::mutex mu_;
  std::thread thread_;
  std::string path_;
  void* handle_ = nullptr;  // written by the thread, read after joining it
};

}  // namespace

void LoadLibraryAhead(const std::string& libraryPath) {
  if (!libraryPath.empty()) AheadLoad::Get().Start(libraryPath);
}

bool Gestalt(const std::string& selector, int32_t& value) {
  if (selector != "sysv") return false;
  int32_t v = kDefaultSystemVersion;
  std::string asked = Setting("KESTROVA_SYSTEM_VERSION");
  if (!asked.empty() && !VersionToBCD(asked, v)) v = kDefaultSystemVersion;
  value = v;
  return true;
}

void* LoadFunction(const std::string& name, const std::string& libraryPath) {
  // An empty path would make dlopen hand back the program itself.
  if (name.empty() || libraryPath.empty()) return nullptr;
  // A load ahead holds the library until this one does.
  struct Ahead {
    void* handle;
    ~Ahead() {
      if (handle) ::dlclose(handle);
    }
  } ahead{AheadLoad::Get().Finish(libraryPath)};
  try {
    void* lib = ::dlopen(libraryPath.c_str(), kOpenFlags);
    if (!lib) return nullptr;
    ::dlerror();
    void* fn = ::dlsym(lib, name.c_str());
    if (::dlerror() != nullptr || !fn) {
      ::dlclose(lib);
      return nullptr;
    }
    // The library stays loaded: the address must stay valid.
    return fn;
  } catch (...) {
    // A library's start-up code may throw; the caller only asked whether it can bind.
    Thread::RethrowShutdown();
    return nullptr;
  }
}

bool IsFunctionAvailable(const std::string& name, const std::string& libraryPath) {
  return LoadFunction(name, libraryPath) != nullptr;
}

std::string Setting(const std::string& name) {
  if (name.empty()) return std::string();
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string GetLocalizedString(const std::string& /*key*/, const std::string& defaultValue,
                               const std::string& /*language*/) {
  // No localisations ship: every constant reads its default text.
  return defaultValue;
}

int64_t Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double Microseconds() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

std::atomic<int64_t> gPretendedMemory{-1};

// A number of bytes from a line "Name:   123 kB" of /proc/meminfo; -1 when absent.
int64_t MemInfo(const std::string& text, const std::string& name) {
  size_t at = text.rfind(name + ":", 0) == 0 ? 0 : text.find("\n" + name + ":");
  if (at == std::string::npos) return -1;
  if (text[at] == '\n') ++at;
  return std::strtoll(text.c_str() + at + name.size() + 1, nullptr, 10) * 1024;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a limit file and its usage file leave; -1 without a limit (a limit
// near 2^63 is none).
int64_t RoomUnder(const std::string& limitFile, const std::string& usedFile) {
  const std::string max = ReadText(limitFile);
  if (max.empty() || max.rfind("max", 0) == 0) return -1;
  const int64_t limit = std::strtoll(max.c_str(), nullptr, 10);
  if (limit <= 0 || limit >= (int64_t{1} << 62)) return -1;
  const int64_t used = std::strtoll(ReadText(usedFile).c_str(), nullptr, 10);
  return std::max<int64_t>(0, limit - used);
}

// What the memory control group still lets this process take; -1 without a
// limit. Lines of /proc/self/cgroup read "id:controllers:path": version 2 is
// "0::path" (memory.max), version 1 names "memory" (memory.limit_in_bytes).
int64_t GroupRoom() {
  const std::string self = ReadText("/proc/self/cgroup");
  int64_t room = -1;
  auto take = [&room](int64_t r) {
    if (r >= 0) room = room < 0 ? r : std::min(room, r);
  };
  size_t start = 0;
  while (start < self.size()) {
    size_t end = self.find('\n', start);
    if (end == std::string::npos) end = self.size();
    const std::string line = self.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (path == "/") path.clear();
    if (line.rfind("0::", 0) == 0) {
      for (const char* base : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
        take(RoomUnder(base + path + "/memory.max", base + path + "/memory.current"));
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      const std::string dir = "/sys/fs/cgroup/memory" + path;
      take(RoomUnder(dir + "/memory.limit_in_bytes", dir + "/memory.usage_in_bytes"));
    }
  }
  return room;
}

}  // namespace

int64_t AvailableMemory() {
  if (const int64_t pretended = gPretendedMemory.load(); pretended >= 0) return pretended;
  const std::string info = ReadText("/proc/meminfo");
  const int64_t available = MemInfo(info, "MemAvailable");
  if (available < 0) return -1;
  int64_t room = available + std::max<int64_t>(0, MemInfo(info, "SwapFree"));
  if (const int64_t group = GroupRoom(); group >= 0) room = std::min(room, group);
  return room;
}

}  // namespace System

namespace testing {
void PretendAvailableMemory(int64_t bytes) { System::gPretendedMemory = bytes; }
}  // namespace testing

}  // namespace fw

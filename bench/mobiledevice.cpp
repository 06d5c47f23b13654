// A whole-file copy from an iPhone through the bridge (our MobileDevice
// library's folder backend, loaded by path as the program loads it) beside
// its floor: a plain copy of the same 100 MB file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/MobileDevice.h"
#include "framework/core/Application.h"
#include "framework/widgets/GuiRuntime.h"
#include "framework/core/FolderItem.h"
#include "framework/core/Thread.h"
#include "library/MobileDeviceState.h"

namespace fs = std::filesystem;

namespace {

// 104,857,600 bytes, a whole multiple of the 1 MiB chunk below, so the file comes out at exactly
// this size after 100 writes.
constexpr size_t kFileBytes = 100u << 20;

// Owns the temporary tree and the environment of the run. The constructor sets the variables
// before Connect creates the runtime, so the runtime starts with them in place.
struct Bench {
  std::string root, device, source;
  Bench() {
    char tmpl[] = "/tmp/kp-bench-md-XXXXXX";
    root = ::mkdtemp(tmpl);
    device = root + "/device";
    fs::create_directories(device + "/Photos");
    fs::create_directories(root + "/run");
    // The XDG rules want a runtime folder that only its owner can enter, whatever the umask gave.
    fs::permissions(root + "/run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTROVA_FOLDER_DEVICE", device.c_str(), 1);
    ::setenv("KESTROVA_MOBILEDEVICE_LIB", KESTROVA_MOBILEDEVICE_LIB_PATH, 1);
    source = device + "/big.bin";
    std::ofstream out(source, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    // 131 is odd, so each 256 bytes run through all byte values once: 7, 138, 13 and so on.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
    for (size_t n = 0; n < kFileBytes / chunk.size(); ++n) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  ~Bench() {
    MobileDevice::Unregister_Callback();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Connected once, before the first timing.
  bool Connect() {
    // Static like the runtime that takes them, so they stay valid for as long as it does.
    static int argc = 1;
    static char name[] = "bench_mobiledevice";
    static char* argv[] = {name, nullptr};
    static fw::GuiRuntime runtime(argc, argv);
    static fw::Application app;
    if (MobileDevice::databaseReady) return true;
    if (!MobileDevice::Register_Callback()) return false;
    // Polls every 10 ms and gives up after 20 seconds, so a device that never gets ready fails the
    // benchmark instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!MobileDevice::databaseReady && std::chrono::steady_clock::now() < end) fw::Thread::Sleep(10);
    return MobileDevice::databaseReady;
  }
};

// Built on first use, so the big file is written before the timed loops, and once for both
// benchmarks.
Bench& Data() {
  static Bench b;
  return b;
}

void BM_GetFile100MB(benchmark::State& state) {
  Bench& b = Data();
  if (!b.Connect()) {
    state.SkipWithError("the folder device did not connect");
    return;
  }
  const fw::FolderItem local(b.root + "/copy-bridge.bin");
  for (auto _ : state) {
    if (!MobileDevice::getFile("/big.bin", local)) state.SkipWithError("getFile failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_FloorPlainCopy100MB(benchmark::State& state) {
  Bench& b = Data();
  const std::string target = b.root + "/copy-plain.bin";
  for (auto _ : state) {
    std::ifstream in(b.source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    static std::string buffer(524288, '\0');
    // A short last read fails but still leaves its bytes in gcount. Here 200 full reads are
    // followed by one of 0 bytes, which ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
      out.write(buffer.data(), in.gcount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Wall time, so that waiting and work on other threads count too.
BENCHMARK(BM_GetFile100MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FloorPlainCopy100MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

// A whole-file copy through the device tool MDShell_kvp (over our
// MobileDevice library's folder backend) beside its floor: the kernel's own
// copy of the same 100 MB file (copy_file_range, no trip through memory of
// ours), the fastest any copy of it can be.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/ToolProcess.h"

namespace fs = std::filesystem;

namespace {

// 104857600 bytes, a whole multiple of the 1 MB chunk below, so a hundred writes make exactly this
// size; both benchmarks test their copy against it.
constexpr size_t kFileBytes = 100u << 20;
const std::string kSep = " ||| ";

// The folders, source file and tool process that the benchmarks share, all under one temporary
// root that goes when the program ends.
struct Bench {
  std::string root, device, run, local;
  std::unique_ptr<ToolProcess> tool;
  Bench() {
    char tmpl[] = "/tmp/kp-bench-tools-XXXXXX";
    root = ::mkdtemp(tmpl);
    device = root + "/device";
    run = root + "/run";
    fs::create_directories(device);
    fs::create_directories(run + "/kestrova-photo");
    ::chmod(run.c_str(), 0700);
    ::chmod((run + "/kestrova-photo").c_str(), 0700);
    local = run + "/kestrova-photo/copy.bin";
    std::ofstream out(device + "/big.bin", std::ios::binary);
    std::string chunk(1 << 20, '\0');
    // 131 is odd, so each 256 bytes hold every byte value once: 7, 138, 13 and so on.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
    for (size_t n = 0; n < kFileBytes / chunk.size(); ++n) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  ~Bench() {
    // The tool is told to quit and let go before the folders it works in are removed.
    if (tool) tool->Send("quit\n");
    tool.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // Called ahead of the timed loop, so that starting the tool and registering afc are not counted
  // as copying.
  bool Connect() {
    if (tool) return true;
    tool = ToolProcess::Start(std::string(KESTROVA_TOOLS_DIR) + "/MDShell_kvp",
                              {"KESTROVA_FOLDER_DEVICE=" + device, "XDG_RUNTIME_DIR=" + run});
    if (!tool || !tool->WaitForLine("established.")) return false;
    tool->Send("reg afc\n");
    return tool->WaitForLine("True-Registered");
  }
};

Bench& Data() {
  static Bench b;
  return b;
}

void BM_ToolGfr100MB(benchmark::State& state) {
  Bench& b = Data();
  if (!b.Connect()) {
    state.SkipWithError("the tool did not connect to the folder device");
    return;
  }
  for (auto _ : state) {
    b.tool->Send("gfr /big.bin" + kSep + b.local + kSep + std::to_string(2 * kFileBytes) + "\n");
    // Progress dots come before the reply on its line.
    const std::string done = "Copy Finished. Bytes Copied: " + std::to_string(kFileBytes);
    bool finished = false;
    // Lines without the full byte count are passed over, so a short copy never counts as done;
    // when NextLine gives nothing, the loop ends with finished still false.
    while (auto line = b.tool->NextLine(60000)) {
      if (line->find(done) != std::string::npos) {
        finished = true;
        break;
      }
    }
    if (!finished) {
      state.SkipWithError("the copy did not finish");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// The whole file copied by the kernel into a new target; the bytes copied.
int64_t KernelCopy(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  int64_t total = 0;
  // One call may copy less than asked, so it repeats until 0, the end of the file. Null offsets
  // let both descriptors' own positions advance between calls. An error also ends the loop,
  // leaving a short total that the caller's size check catches.
  for (ssize_t n; (n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0)) > 0;) total += n;
  ::close(in);
  ::close(out);
  return total;
}

void BM_FloorKernelCopy100MB(benchmark::State& state) {
  Bench& b = Data();
  const std::string target = b.root + "/copy-kernel.bin";
  for (auto _ : state)
    if (KernelCopy(b.device + "/big.bin", target) != static_cast<int64_t>(kFileBytes)) {
      state.SkipWithError("the kernel's copy failed");
      break;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Real time, because the copying is done in the tool's process, whose work this process's CPU time
// leaves out.
BENCHMARK(BM_ToolGfr100MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FloorKernelCopy100MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

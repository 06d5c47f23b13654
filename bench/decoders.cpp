// Pixel decoders on full-size slots of each format, against a floor that
// does the same work without the decoder: for the raw formats a memcpy of
// the same 32-bit output; for the JPEG TV frame libjpeg-turbo's own
// decompression of the same frame into a 32-bit buffer. The frame is a real
// photograph (a gradient or noise encodes and decodes at other speeds than
// a photo does): matplotlib's sample photo of Grace Hopper, from Debian's
// python-matplotlib-data, scaled and cut to the 640 x 480 frame and encoded
// as our exporter encodes. Items are output pixels.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/paint/Color.h"
#include "framework/core/CpuFeatures.h"
#include "framework/core/FolderItem.h"
#include "framework/paint/Jpeg.h"
#include "framework/core/MemoryBlock.h"
#include "framework/paint/Picture.h"
#include "imaging/Module1Decoders.h"

namespace {

fw::MemoryBlock Noise(int64_t size, uint32_t seed) {
  fw::MemoryBlock b(size);
  uint8_t* p = b.Data();
  uint32_t s = seed;
  for (int64_t i = 0; i < size; ++i) {
    s = s * 1664525u + 1013904223u;
    p[i] = static_cast<uint8_t>(s >> 24);
  }
  return b;
}

void Finish(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

// The floor: copying the decoder's 32-bit output.
void BM_Memcpy(benchmark::State& state) {
  const int64_t pixels = state.range(0) * state.range(1);
  std::vector<uint32_t> src(static_cast<size_t>(pixels), 0xFF123456u), dst(static_cast<size_t>(pixels));
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), static_cast<size_t>(pixels) * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  Finish(state, pixels);
}

// What every decoder pays before it writes a pixel.
void BM_NewPicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<fw::Picture>(w, h));
  Finish(state, int64_t(w) * h);
}

template <fw::Ref<fw::Picture> (*Decode)(const fw::MemoryBlock&, int32_t, int32_t), int kBytesPerPixel,
          bool kLittle>
void BM_RGB(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  fw::MemoryBlock block = Noise(int64_t(w) * h * kBytesPerPixel, 1);
  block.LittleEndian = kLittle;
  for (auto _ : state) {
    auto pic = Decode(block, w, h);
    if (!pic) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pic);
  }
  Finish(state, int64_t(w) * h);
}

constexpr int64_t kPackedBytes = 691200;
constexpr int64_t kPlanarBytes = 345600 + 2 * 86400;

void BM_DrawUyVy_5g(benchmark::State& state) {
  fw::MemoryBlock block = Noise(kPackedBytes, 2);
  for (auto _ : state) benchmark::DoNotOptimize(Module1::DrawUyVy_5g(block, 720, 480, 0, 0, 480, 720));
  Finish(state, 720 * 480);
}

void BM_DrawUyVy_Nano07(benchmark::State& state) {
  fw::MemoryBlock block = Noise(kPlanarBytes, 3);
  for (auto _ : state) benchmark::DoNotOptimize(Module1::DrawUyVy_Nano07(block, 720, 480, 0, 0, 480, 720));
  Finish(state, 720 * 480);
}

void BM_DecodeUyVyInterlaced(benchmark::State& state) {
  fw::MemoryBlock block = Noise(kPackedBytes, 2);
  for (auto _ : state) benchmark::DoNotOptimize(Module1::DecodeUyVyInterlaced(block, 720, 480));
  Finish(state, 720 * 480);
}

void BM_DecodeUyVyPlanar(benchmark::State& state) {
  fw::MemoryBlock block = Noise(kPlanarBytes, 3);
  for (auto _ : state) benchmark::DoNotOptimize(Module1::DecodeUyVyPlanar(block, 720, 480));
  Finish(state, 720 * 480);
}

// The cut and narrowing alone, as both frame decoders end.
void BM_CropAndScaleTVFrame(benchmark::State& state) {
  auto frame = Module1::DecodeUyVyInterlaced(Noise(kPackedBytes, 2), 720, 480);
  const int hPad = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Module1::CropAndScaleTVFrame(*frame, 0, hPad, 480, 720));
  Finish(state, 720 * 480);
}

// The sample photograph (Debian's python-matplotlib-data), 512 x 600.
constexpr const char* kSamplePhoto = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";

// The photograph as a 640 x 480 JPEG frame; empty when it is not installed.
const std::string& PhotoFrame() {
  static const std::string frame = [] {
    auto photo = fw::Picture::Open(fw::FolderItem(kSamplePhoto));
    if (!photo) return std::string();
    // Its width to 640, then the middle 480 rows.
    const int h = photo->Height() * 640 / photo->Width();
    auto scaled = photo->Scaled(640, h);
    auto cut = scaled ? scaled->Cropped(0, (h - 480) / 2, 640, 480) : nullptr;
    return cut && cut->Width() == 640 && cut->Height() == 480 ? fw::JPEGExporter().Export(*cut) : std::string();
  }();
  return frame;
}

bool HavePhotoFrame(benchmark::State& state) {
  if (!PhotoFrame().empty()) return true;
  state.SkipWithError("no sample photo: bash scripts/setup.sh installs python-matplotlib-data");
  return false;
}

void BM_DrawJPEG_Nano08(benchmark::State& state) {
  if (!HavePhotoFrame(state)) return;
  const std::string& jpeg = PhotoFrame();
  fw::MemoryBlock block = fw::MemoryBlock::FromString(jpeg);
  const int32_t n = static_cast<int32_t>(jpeg.size());
  for (auto _ : state) {
    auto pic = Module1::DrawJPEG_Nano08(block, 640, 480, n, 0, 0, 480, 640);
    if (!pic) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pic);
  }
  Finish(state, 640 * 480);
}

// The floor: libjpeg-turbo decompressing the same frame into 32-bit pixels
// of one buffer (the byte order of our pictures).
void BM_JpegTurboDecompress(benchmark::State& state) {
  if (!HavePhotoFrame(state)) return;
  const std::string& jpeg = PhotoFrame();
  tjhandle tj = tjInitDecompress();
  std::vector<unsigned char> pixels(size_t{640} * 480 * 4);
  for (auto _ : state) {
    if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()),
                      pixels.data(), 640, 0, 480, TJPF_BGRA, 0) != 0)
      state.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(pixels.data());
  }
  tjDestroy(tj);
  Finish(state, 640 * 480);
}

// An iOS device's 120 x 120 thumbnail scaled into a 50 x 41 one (and the
// 41 x 41 square), at a kernel level (0 portable, 1 SSE2, 2 AVX2, 3 AVX-512;
// a level the machine lacks runs its best).
void BM_ScaleThumbnail(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  fw::SimdCeiling ceiling(static_cast<fw::SimdLevel>(state.range(2)));
  auto src = fw::Picture::NewUninitialized(120, 120);
  uint32_t s = 7;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      s = s * 1664525u + 1013904223u;
      src->RGBSurface().Row(y)[x] = 0xFF000000u | (s >> 8);
    }
  auto dst = fw::Picture::NewUninitialized(50, 41);
  for (auto _ : state) {
    if (!src->ScaleInto(*dst, 0, 0, w, h)) state.SkipWithError("not scaled");
    benchmark::DoNotOptimize(dst->RGBSurface().Row(0));
  }
  Finish(state, int64_t(w) * h);
}

}  // namespace

BENCHMARK(BM_ScaleThumbnail)->ArgNames({"w", "h", "level"})->ArgsProduct({{50}, {41}, {0, 1, 2}})->Args({41, 41, 2});
BENCHMARK(BM_Memcpy)->Args({320, 240})->Args({220, 176})->Args({640, 480})->Args({720, 480})->UseRealTime();
BENCHMARK(BM_NewPicture)->Args({320, 240})->Args({720, 480})->UseRealTime();
BENCHMARK(BM_RGB<&Module1::DrawRGB565, 2, true>)->Name("DrawRGB565/LE")->Args({320, 240})->UseRealTime();
BENCHMARK(BM_RGB<&Module1::DrawRGB565, 2, false>)->Name("DrawRGB565/BE")->Args({320, 240})->UseRealTime();
BENCHMARK(BM_RGB<&Module1::DrawRGB565_90, 2, false>)->Name("DrawRGB565_90/BE")->Args({220, 176})->UseRealTime();
BENCHMARK(BM_RGB<&Module1::DrawRGB_32BPP, 4, true>)->Name("DrawRGB_32BPP")->Args({320, 240})->UseRealTime();
BENCHMARK(BM_RGB<&Module1::DrawRGB555, 2, true>)->Name("DrawRGB555/LE")->Args({640, 480})->UseRealTime();
BENCHMARK(BM_DrawUyVy_5g)->UseRealTime();
BENCHMARK(BM_DecodeUyVyInterlaced)->UseRealTime();
BENCHMARK(BM_DrawUyVy_Nano07)->UseRealTime();
BENCHMARK(BM_DecodeUyVyPlanar)->UseRealTime();
BENCHMARK(BM_CropAndScaleTVFrame)->Arg(0)->Arg(8)->UseRealTime();
BENCHMARK(BM_DrawJPEG_Nano08)->UseRealTime();
BENCHMARK(BM_JpegTurboDecompress)->UseRealTime();

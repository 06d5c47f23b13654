#!/bin/sh
# Builds the Photo Database fuzzer with clang in its own build folder and runs
# it for a bounded time over a seed corpus made by the fixture builder.
# Fails when the fuzzer finds a crash; the input it stopped on is left in
# <build>/fuzz-artifacts/ (keep it in tests/data/ as a .photodb fixture).
#   FUZZ_BUILD_DIR  build folder (default: build-fuzz beside the sources)
#   FUZZ_SECONDS    run time (default: 60)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
ninja -C "$build" fuzz_photo_database make_fuzz_seeds

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$build/tests/fuzz/make_fuzz_seeds" "$corpus"
# The kept findings join the seeds, so that they stay fixed.
for f in "$src"/tests/data/*.photodb; do
  [ -f "$f" ] && cp "$f" "$corpus/"
done

# Qt's own allocations at exit are not the reader's business.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} QT_QPA_PLATFORM=offscreen \
  "$build/tests/fuzz/fuzz_photo_database" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus"

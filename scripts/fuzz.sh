#!/bin/sh
# Builds the Photo Database fuzzer with clang in its own build folder and runs
# it for a bounded time, leak-checked, over a seed corpus made by the fixture
# builder and the findings kept in tests/data/. libFuzzer's own output goes
# to <build>/fuzz.log; this prints one line: runs, time and result.
# Fails when the fuzzer finds a crash, a leak or a hang; the input it stopped
# on is left in <build>/fuzz-artifacts/ (keep it in tests/data/ as a
# .photodb fixture, where the tests replay it).
#   FUZZ_BUILD_DIR  build folder (default: build-fuzz beside the sources)
#   FUZZ_SECONDS    run time (default: 60)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
log="$build/fuzz.log"

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >"$build/fuzz-build.log" 2>&1 ||
  { cat "$build/fuzz-build.log" >&2; exit 1; }
ninja -C "$build" fuzz_photo_database make_fuzz_seeds >>"$build/fuzz-build.log" 2>&1 ||
  { tail -n 40 "$build/fuzz-build.log" >&2; exit 1; }

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$build/tests/fuzz/make_fuzz_seeds" "$corpus"
# The kept findings join the seeds, so that they stay fixed.
for f in "$src"/tests/data/*.photodb; do
  [ -f "$f" ] && cp "$f" "$corpus/"
done

status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  "$build/tests/fuzz/fuzz_photo_database" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
if [ "$status" -eq 0 ]; then
  echo "Photo Database fuzzer: ${runs:-no runs counted}, leak-checked, no finding (log: $log)"
else
  echo "Photo Database fuzzer: FINDING after ${runs:-an unknown number of runs} (status $status); see $log and $artifacts/" >&2
  grep -m 3 -E "ERROR: |SUMMARY: " "$log" >&2 || true
fi
exit "$status"

#!/bin/sh
# Builds the fuzzers with clang in their own build folder and runs each for a
# bounded time, leak-checked, over a seed corpus made by the fixture builders
# (and, for the Photo Database, the findings kept in tests/data/):
#   fuzz_photo_database  an iPod's Photo Database and its thumbnail file (FUZZ_SECONDS)
#   fuzz_photos_sqlite   an iOS device's Photos.sqlite and its album order
#   fuzz_plist           a property list (when its target is there)
#   fuzz_rtf             an RTF document, with a dictionary of its control
#                        words (tests/fuzz/rtf.dict), from the ReadMe and the
#                        RTF files in tests/data/
# The ones after the first run for half of FUZZ_SECONDS, 30 s at least.
# libFuzzer's own output goes to <build>/fuzz[-<name>].log; this prints one
# line per fuzzer: runs, time and result. Fails when any fuzzer finds a crash,
# a leak or a hang; the input it stopped on is left in <build>/fuzz-artifacts/
# (keep a Photo Database one in tests/data/ as a .photodb fixture, an RTF
# one as tests/data/fuzz-rtf-<n>.rtf, where the tests replay it).
#   FUZZ_BUILD_DIR  build folder (default: build-fuzz beside the sources)
#   FUZZ_SECONDS    run time (default: 60)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
others=$((seconds / 2))
[ "$others" -ge 30 ] || others=30
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
targets="fuzz_photo_database fuzz_photos_sqlite"
[ -f "$src/tests/fuzz/fuzz_plist.cpp" ] && targets="$targets fuzz_plist"
targets="$targets fuzz_rtf"

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >"$build/fuzz-build.log" 2>&1 ||
  { cat "$build/fuzz-build.log" >&2; exit 1; }
# shellcheck disable=SC2086
ninja -C "$build" $targets make_fuzz_seeds >>"$build/fuzz-build.log" 2>&1 ||
  { tail -n 40 "$build/fuzz-build.log" >&2; exit 1; }

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$corpus-sqlite" "$corpus-plist" "$corpus-rtf" "$artifacts"
"$build/tests/fuzz/make_fuzz_seeds" "$corpus" "$corpus-sqlite" "$corpus-plist"
# The kept findings join the seeds, so that they stay fixed.
for f in "$src"/tests/data/*.photodb; do
  [ -f "$f" ] && cp "$f" "$corpus/"
done
cp "$src/resources/ReadMe.rtf" "$corpus-rtf/"
for f in "$src"/tests/data/*.rtf; do
  [ -f "$f" ] && cp "$f" "$corpus-rtf/"
done

status=0
# run <target> <label> <seconds> <corpus> <log> [<libFuzzer option>...]
run() {
  code=0
  target=$1 label=$2 time=$3 dir=$4 log=$5
  shift 5
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$build/tests/fuzz/$target" -max_total_time="$time" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-" "$@" "$dir" >"$log" 2>&1 || code=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
  if [ "$code" -eq 0 ]; then
    echo "$label fuzzer: ${runs:-no runs counted}, leak-checked, no finding (log: $log)"
  else
    echo "$label fuzzer: FINDING after ${runs:-an unknown number of runs} (status $code); see $log and $artifacts/" >&2
    grep -m 3 -E "ERROR: |SUMMARY: " "$log" >&2 || true
    status=$code
  fi
}

run fuzz_photo_database "Photo Database" "$seconds" "$corpus" "$build/fuzz.log"
run fuzz_photos_sqlite "Photos.sqlite" "$others" "$corpus-sqlite" "$build/fuzz-photos-sqlite.log"
case " $targets " in
  *" fuzz_plist "*) run fuzz_plist "Property list" "$others" "$corpus-plist" "$build/fuzz-plist.log" ;;
esac
run fuzz_rtf "RTF" "$others" "$corpus-rtf" "$build/fuzz-rtf.log" -dict="$src/tests/fuzz/rtf.dict"
exit "$status"

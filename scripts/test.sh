#!/usr/bin/env bash
# Installs what is missing, builds, fuzzes the readers (the device files,
# property lists, RTF) for a bounded time, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${KESTROVA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"

# One line per fuzzer (runs, time, result); their own output is in build-fuzz/fuzz*.log.
fuzz_status=0
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh || fuzz_status=$?

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
exit "$fuzz_status"

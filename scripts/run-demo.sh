#!/usr/bin/env bash
# Installs what is missing, builds, and runs Kestrova Photo on the bundled
# demo library: a folder laid out like a disk-mode iPod (written at build
# time by the fixture code), presented to the program as a mounted volume.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${KESTROVA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kestrova-photo demo_library
DEMO="$(cd "$BUILD_DIR/demo/Demo iPod" && pwd)"
KESTROVA_VOLUMES="$DEMO${KESTROVA_VOLUMES:+:$KESTROVA_VOLUMES}" exec "$BUILD_DIR/bin/kestrova-photo" "$@"

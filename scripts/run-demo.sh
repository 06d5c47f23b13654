#!/usr/bin/env bash
# Installs what is missing, builds, and runs Kestrova Photo on the bundled
# demo library: a folder laid out like a disk-mode iPod (written at build
# time by the fixture code), presented to the program as a mounted volume.
# With --iphone the demo is an iPhone instead: a folder laid out like one,
# which our MobileDevice library presents as an attached device.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display the window would open nowhere and the demo would seem to
# hang; say so before installing or building anything. A Qt platform chosen
# explicitly (QT_QPA_PLATFORM) is taken as meant.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo "; fi
  cat >&2 <<EOF
run-demo: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set),
so Kestrova Photo would have nowhere to show its window.
Run this from a terminal in a desktop session, or under a virtual X server:
  ${sudo}apt-get install xvfb
  xvfb-run -a bash scripts/run-demo.sh
EOF
  exit 1
fi

bash scripts/setup.sh
BUILD_DIR="${KESTROVA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kestrova-photo kp_mobiledevice demo_library
if [ "${1:-}" = "--iphone" ]; then
  shift
  DEMO="$(cd "$BUILD_DIR/demo/Demo iPhone" && pwd)"
  KESTROVA_FOLDER_DEVICE="$DEMO" exec "$BUILD_DIR/bin/kestrova-photo" "$@"
fi
DEMO="$(cd "$BUILD_DIR/demo/Demo iPod" && pwd)"
KESTROVA_VOLUMES="$DEMO${KESTROVA_VOLUMES:+:$KESTROVA_VOLUMES}" exec "$BUILD_DIR/bin/kestrova-photo" "$@"

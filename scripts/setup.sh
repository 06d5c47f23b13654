#!/usr/bin/env bash
# Installs every Debian package Kestrova Photo needs to build, run and test.
# Non-interactive and idempotent; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev libgl-dev
  libboost-context-dev
  libturbojpeg0-dev libjpeg62-turbo-dev zlib1g-dev libsqlite3-dev
  libplist-dev libimobiledevice-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

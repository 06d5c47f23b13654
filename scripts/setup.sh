#!/usr/bin/env bash
# Installs every Debian package Kestrova Photo needs to build, run and test.
# Non-interactive and idempotent; works as root or through sudo.
# When another package install holds apt's or dpkg's lock, it waits for it,
# up to KESTROVA_APT_WAIT seconds in all (default 600), then gives up.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev libgl-dev
  libboost-context-dev
  libturbojpeg0-dev libjpeg62-turbo-dev zlib1g-dev libsqlite3-dev
  libplist-dev libimobiledevice-dev libusbmuxd-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgpod-dev libgdk-pixbuf-2.0-dev
  qt6-wayland
  fonts-dejavu-core
  xvfb openbox libxtst-dev
  # a real photograph (matplotlib's sample photo) for the JPEG decoder's benchmark
  python-matplotlib-data
)
# Extra packages to ensure as well (space separated); for trying this script out.
read -r -a extra <<<"${KESTROVA_SETUP_EXTRA:-}"
PACKAGES+=(${extra[@]+"${extra[@]}"})

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Nothing to do: no apt-get, no lock taken.
if [ "${#missing[@]}" -eq 0 ]; then exit 0; fi

APT_WAIT="${KESTROVA_APT_WAIT:-600}"
if ! [[ "$APT_WAIT" =~ ^[0-9]{1,9}$ ]]; then
  echo "setup: KESTROVA_APT_WAIT must be a whole number of seconds, not '$APT_WAIT'." >&2
  exit 2
fi
APT_WAIT=$((10#$APT_WAIT))
deadline=$((SECONDS + APT_WAIT))

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root; run this as root, or install sudo." >&2
    exit 1
  fi
  SUDO="sudo"
fi

DPKG_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock)
LISTS_LOCK=/var/lib/apt/lists/lock
ARCHIVES_LOCK=/var/cache/apt/archives/lock

# lock_holder FILE: succeeds when some process holds an fcntl lock on FILE
# (the kind apt and dpkg take) and prints who, e.g. "process 123 (apt-get)".
# Only looks: reads /proc/locks, never locks anything itself.
lock_holder() {
  local file=$1 dev ino key pid name
  [ -e "$file" ] || return 1
  if [ ! -r /proc/locks ]; then
    # No lock table to read: anyone having the file open counts as holding it.
    pid=$(fuser "$file" 2>/dev/null | awk '{print $1}') || true
    [ -n "$pid" ] || return 1
  else
    dev=$(stat -L -c %d "$file") && ino=$(stat -L -c %i "$file") || return 1
    # /proc/locks names a file as major:minor:inode, the device numbers in hex.
    key=$(printf '%02x:%02x:%s' $(( ((dev >> 8) & 0xfff) | ((dev >> 32) & ~0xfff) )) \
      $(( (dev & 0xff) | ((dev >> 12) & ~0xff) )) "$ino")
    # Fields: "N: TYPE ADVISORY MODE PID DEV:INO START END"; waiters are
    # marked "->" and hold nothing; flock(2) locks do not stop apt.
    pid=$(awk -v key="$key" '$2 != "->" && ($2 == "POSIX" || $2 == "OFDLCK") && $6 == key { print $5; exit }' /proc/locks)
    [ -n "$pid" ] || return 1
  fi
  name=""
  if [ "$pid" -gt 0 ] 2>/dev/null && [ -r "/proc/$pid/comm" ]; then name=$(cat "/proc/$pid/comm" 2>/dev/null || true); fi
  if [ "$pid" -gt 0 ] 2>/dev/null; then
    echo "process $pid${name:+ ($name)}"
  else
    echo "another process"
  fi
}

# first_held LOCK...: prints "FILE|HOLDER" for the first lock held, or fails.
first_held() {
  local f who
  for f in "$@"; do
    if who=$(lock_holder "$f"); then echo "$f|$who"; return 0; fi
  done
  return 1
}

give_up() {
  echo "setup: gave up after ${APT_WAIT} s waiting for $1, held by $2." >&2
  echo "setup: another package install is still running; let it finish and run this again," >&2
  echo "setup: or set KESTROVA_APT_WAIT to the number of seconds to wait (now ${APT_WAIT})." >&2
  exit 1
}

# wait_for_locks LOCK...: returns once none of the locks is held, saying what
# it waits for whenever that changes; exits when the time is up.
wait_for_locks() {
  local held said=""
  while held=$(first_held "$@"); do
    if [ "$held" != "$said" ]; then
      echo "setup: another package install is running; waiting for ${held%%|*}," \
        "held by ${held#*|}, for up to $(remaining) s (KESTROVA_APT_WAIT)..." >&2
      said=$held
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then give_up "${held%%|*}" "${held#*|}"; fi
    sleep 1
  done
}

# apt_step LOCKS... -- COMMAND...: waits for the locks, runs the command, and
# goes back to waiting when it failed because someone took a lock in between.
apt_step() {
  local locks=() status held
  while [ "$1" != "--" ]; do locks+=("$1"); shift; done
  shift
  while :; do
    wait_for_locks "${locks[@]}"
    status=0
    "$@" || status=$?
    [ "$status" -ne 0 ] || return 0
    if held=$(first_held "${locks[@]}"); then
      if [ "$SECONDS" -ge "$deadline" ]; then give_up "${held%%|*}" "${held#*|}"; fi
      continue
    fi
    echo "setup: apt-get failed (exit status $status)." >&2
    exit "$status"
  done
}

remaining() { local r=$((deadline - SECONDS)); echo $((r > 0 ? r : 0)); }

# apt-get update ignores Lock::Timeout for the lists lock, so the wait is ours.
run_update() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q; }
# apt-get install waits for dpkg's locks itself, though not for the archives
# lock; the wait before it covers all of them and says what it waits for.
run_install() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout="$(remaining)" "${missing[@]}"
}

apt_step "$LISTS_LOCK" -- run_update
apt_step "${DPKG_LOCKS[@]}" "$ARCHIVES_LOCK" -- run_install

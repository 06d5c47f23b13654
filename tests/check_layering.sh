#!/usr/bin/env bash
# Folders depend one way:
#   framework/core <- framework/paint <- framework/widgets
#   <- imaging <- library <- device <- export <- ui <- app,
# rtf on the framework alone. imaging, library, device and export take the
# framework's core and paint tiers only: they reach no window (readers report
# through a sink, the device layer through DeviceWindows). Every folder
# shares one include path, so a lower folder including a higher one's header
# would build; this says so instead. The layer's private headers (_p.h) stay
# inside framework/, and the test hooks (TestHooks.h) are for tests alone
# (the framework defines them).
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    framework/core) echo 0 ;; framework/paint) echo 1 ;; framework/widgets) echo 2 ;;
    imaging) echo 3 ;; library) echo 4 ;; device) echo 5 ;;
    export | rtf) echo 6 ;; ui) echo 7 ;; app) echo 8 ;; *) echo -1 ;;
  esac
}
# The folder a path of ours names: framework/<tier> or the top folder.
folder_of() {
  case "$1" in
    framework/*/*) printf '%s\n' "$1" | cut -d/ -f1-2 ;;
    framework/*) echo framework ;;
    *) printf '%s\n' "${1%%/*}" ;;
  esac
}
bad=0
for dir in framework/core framework/paint framework/widgets imaging library device export rtf ui app; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    path=$(printf '%s' "$line" | sed -nE 's/.*#include +"([a-z]+\/[^"]*)".*/\1/p')
    [ -n "$path" ] || continue
    inc=$(folder_of "$path")
    [ "$(rank "$inc")" -ge 0 ] || [ "$inc" = framework ] || continue
    why=""
    if [ "$inc" = framework ]; then
      why="a framework header outside the tiers"
    elif [ "$(rank "$inc")" -gt "$(rank "$dir")" ]; then
      why="a higher folder"
    elif [ "$dir" = rtf ] && [ "$inc" != rtf ] && [ "${inc%%/*}" != framework ]; then
      why="rtf takes the framework alone"
    else
      case "$dir" in
        imaging | library | device | export)
          [ "$inc" = framework/widgets ] && why="the widgets tier (no windows here)" ;;
      esac
    fi
    case "$path" in
      framework/*_p.h) [ "${dir%%/*}" = framework ] || why="a header private to the framework" ;;
      */TestHooks.h) [ "${dir%%/*}" = framework ] || why="test hooks outside the tests" ;;
    esac
    if [ -n "$why" ]; then
      echo "$dir includes $inc ($why): $line"
      bad=1
    fi
  done < <(grep -rnE '#include +"[a-z]+/' "$dir" --include='*.h' --include='*.cpp' || true)
done
# The suites of the folders without windows take no window either (the
# library's run on the plain test main, with no GUI platform at all).
while IFS= read -r line; do
  echo "a suite of a folder without windows includes the widgets tier: $line"
  bad=1
done < <(grep -rnE '#include +"framework/widgets/' tests/imaging tests/library tests/device tests/export tests/fuzz 2>/dev/null || true)
# No file is left in framework/ itself: every one sits in a tier.
while IFS= read -r f; do
  echo "framework file outside the tiers: $f"
  bad=1
done < <(find framework -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null)
# Our MobileDevice library and the device tools stand alone: they take
# nothing of the program but the library's own API header.
while IFS= read -r line; do
  echo "stand-alone code includes the program's: $line"
  bad=1
done < <(grep -rnE '#include +"[a-z]+/' mobiledevice tools 2>/dev/null | grep -vE '#include +"(mobiledevice|tools)/' || true)
[ "$bad" -eq 0 ] && echo "folders depend one way"
exit "$bad"

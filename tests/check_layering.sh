#!/usr/bin/env bash
# Folders depend one way: framework <- imaging <- library <- device <- export <- ui <- app,
# rtf on framework alone. Every folder shares one include path, so a lower
# folder including a higher one's header would build; this says so instead.
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case "$1" in
    framework) echo 0 ;; imaging) echo 1 ;; library) echo 2 ;; device) echo 3 ;;
    export | rtf) echo 4 ;; ui) echo 5 ;; app) echo 6 ;; *) echo -1 ;;
  esac
}
bad=0
for dir in framework imaging library device export rtf ui; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    inc=$(printf '%s' "$line" | sed -nE 's/.*#include +"([a-z]+)\/.*/\1/p')
    [ -n "$inc" ] || continue
    if [ "$(rank "$inc")" -gt "$(rank "$dir")" ] || { [ "$dir" = rtf ] && [ "$inc" != rtf ] && [ "$inc" != framework ]; }; then
      echo "$dir includes $inc: $line"
      bad=1
    fi
  done < <(grep -rnE '#include +"[a-z]+/' "$dir" || true)
done
# Our MobileDevice library and the device tools stand alone: they take
# nothing of the program but the library's own API header.
while IFS= read -r line; do
  echo "stand-alone code includes the program's: $line"
  bad=1
done < <(grep -rnE '#include +"[a-z]+/' mobiledevice tools 2>/dev/null | grep -vE '#include +"(mobiledevice|tools)/' || true)
[ "$bad" -eq 0 ] && echo "folders depend one way"
exit "$bad"

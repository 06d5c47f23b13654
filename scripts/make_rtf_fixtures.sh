#!/usr/bin/env bash
# Writes the RTF fixtures that other programs wrote: one small table (two rows
# of two cells: "ab" "cd" / "äë" "öü"), converted by LibreOffice, AbiWord and
# pandoc, into tests/data/table-<writer>.rtf. The tests read them and compare
# with the text each writer was given. Run it by hand when a writer's output
# is to be taken again; CI uses the committed files.
# Needs the Debian packages libreoffice-writer, abiword and pandoc, e.g.
#   KESTROVA_SETUP_EXTRA="libreoffice-writer pandoc abiword" bash scripts/setup.sh
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out="$src/tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/table.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>t</title></head><body><table border="1"><tr><td>ab</td><td>cd</td></tr><tr><td>äë</td><td>öü</td></tr></table></body></html>
HTML
printf '| ab | cd |\n|----|----|\n| äë | öü |\n' >"$work/table.md"

# LibreOffice keeps a profile of its own here, not in the user's home.
soffice -env:UserInstallation="file://$work/profile" --headless --infilter="HTML (StarWriter)" \
  --convert-to rtf --outdir "$work/lo" "$work/table.html" >/dev/null
cp "$work/lo/table.rtf" "$out/table-libreoffice.rtf"
abiword --to=rtf -o "$out/table-abiword.rtf" "$work/table.html"
pandoc -s -f markdown -t rtf "$work/table.md" -o "$out/table-pandoc.rtf"
ls -l "$out"/table-*.rtf

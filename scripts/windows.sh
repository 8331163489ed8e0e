#!/usr/bin/env bash
# Cross-builds the static Windows program with mingw-w64, runs its tests
# under wine on a virtual display of their own, shows its console in a
# pseudo-terminal as wine draws it, and packs the zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build windows
cd "$root"
export WINEDEBUG=-all
# The tests' own wine prefix, which wine makes on first use; a server kept
# running for the tests spares every test its start. Never the caller's
# prefix: its server is ended below.
export WINEPREFIX="$root/build/wine"
# A double-clicked run waits for a key only in a console window the SysOp
# can see, which wine draws only on a display: the tests get a virtual one
# of their own. Wine's desktop keeps the display its server began with, so
# a server this prefix kept from before is ended first.
display=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp 3>"$display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -f "$display"' EXIT
for _ in $(seq 100); do
  [ -s "$display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "windows: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display" ] || { echo "windows: Xvfb gave no display" >&2; exit 1; }
DISPLAY=":$(cat "$display")"
export DISPLAY
wineserver -k 2>/dev/null || true
wineboot --init >/dev/null 2>&1 || true
wineserver -p 60 || true
bash scripts/build.sh windows
bash scripts/run_tests.sh windows
# The console as a SysOp sees it, through the Linux suite's terminal: a
# fresh clone has no Linux build yet, so this makes one.
if [ ! -x build/default/dictumbox_tests ]; then
  echo "windows: building the Linux suite (build/default) for the console check"
  bash scripts/setup.sh build test
  bash scripts/build.sh default
fi
DICTUMBOX_WINDOWS_PROGRAM="$root/build/windows/dictumbox.exe" \
  build/default/dictumbox_tests --gtest_filter='ConsoleTest.WindowsConsole*'
zip=$(bash scripts/pack.sh build/windows)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
texts=("$unpacked"/*/*.txt)
# The zip's texts are for Windows: CR LF on every line, and no word of
# cron, Linux's folders or its tools.
for text in "${texts[@]}"; do
  if grep -qv $'\r$' "$text"; then
    echo "windows: ${text##*/} has a line that does not end in CR LF" >&2
    exit 1
  fi
done
if grep -nE 'cron|/usr/|unix2dos|systemd' "$unpacked"/*/dictumbox.txt; then
  echo "windows: dictumbox.txt speaks of Linux" >&2
  exit 1
fi
# Every document or folder the zip's texts name is in the zip: a guide that
# points into a folder of the source it does not hold helps no one.
entries=$(zipinfo -1 "$zip" | sed 's|^[^/]*/||; s|/$||' | tr '[:upper:]' '[:lower:]')
for program in dictumbox.exe dictumbox-check.exe; do
  grep -qxF "$program" <<<"$entries" || { echo "windows: $zip lacks $program" >&2; exit 1; }
done
missing=$(for text in "${texts[@]}"; do
  grep -oE '[A-Za-z0-9_-]+\.(txt|md|html|exe)\b|(^|[ (])[a-z]+(\\[a-z0-9_.-]+)+' "$text" |
    sed 's/^[ (]//; s/\.$//; s|\\|/|g' | tr '[:upper:]' '[:lower:]' | sort -u |
    while read -r name; do
      grep -qxF "$name" <<<"$entries" || echo "${text##*/} names $name"
    done
done)
if [ -n "$missing" ]; then
  echo "windows: the zip lacks what its texts name:" >&2
  echo "$missing" >&2
  exit 1
fi
echo "windows: $zip, every document and folder its texts name inside it"

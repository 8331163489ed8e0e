#!/usr/bin/env bash
# Cross-builds the static Windows program with mingw-w64, runs its tests
# under wine, shows its console in a pseudo-terminal as wine draws it, and
# packs the zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build windows
cd "$root"
export WINEDEBUG=-all
# wine makes its prefix on first use; a server kept running for the tests
# spares every test its start.
export WINEPREFIX="${WINEPREFIX:-$root/build/wine}"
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
# The zip's texts are for Windows: CR LF on every line, and no word of
# cron, Linux's folders or its tools.
for text in build/windows/windows/*; do
  if grep -qv $'\r$' "$text"; then
    echo "windows: $text has a line that does not end in CR LF" >&2
    exit 1
  fi
done
if grep -nE 'cron|/usr/|unix2dos|systemd' build/windows/windows/dictumbox.txt; then
  echo "windows: dictumbox.txt speaks of Linux" >&2
  exit 1
fi
zip=$(bash scripts/pack.sh build/windows)
listing=$(cmake -E tar tf "$zip")
for program in dictumbox.exe dictumbox-check.exe; do
  grep -q "/$program$" <<<"$listing" || { echo "windows: $zip lacks $program" >&2; exit 1; }
done
echo "windows: $zip"

#!/usr/bin/env bash
# The man page as built passes mandoc's lint, and lists every exit status
# the program gives, every location of a fatal message with its words as
# streams/check_points.h gives them, the environment it reads and where to
# report bugs.
# Usage: man_page_test.sh MAN-PAGE
set -euo pipefail
page=$1
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/check_points.sh
source "$root/tests/check_points.sh"
command -v mandoc >/dev/null || { echo "skipped: mandoc is not installed"; exit 77; }
mandoc -Tlint "$page"
for status in 0 2 3 4 5 101 106 150 160 161 162 255; do
  grep -qE "^\.B (.*[ ,])?$status(,|$)" "$page" || { echo "exit status $status is not listed"; exit 1; }
done
compare_locations "$page"
for section in ENVIRONMENT BUGS; do
  grep -qx "\.SH $section" "$page" || { echo "no $section section"; exit 1; }
done
for variable in LC_ALL LC_CTYPE LANG TERM; do
  grep -q "$variable" "$page" || { echo "$variable is not named"; exit 1; }
done
echo "man page: clean, every exit status, location and variable listed"

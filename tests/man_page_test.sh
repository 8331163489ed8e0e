#!/usr/bin/env bash
# The man page as built passes mandoc's lint, and lists every exit status
# the program gives, every location of a fatal message with its words as
# streams/check_points.h gives them, the environment it reads and where to
# report bugs; the board check's page passes the lint and lists its own
# statuses, and each names the other.
# Usage: man_page_test.sh MAN-PAGE CHECK-MAN-PAGE
set -euo pipefail
page=$1
check_page=$2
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
mandoc -Tlint "$check_page"
for status in 0 1 2 5; do
  grep -qE "^\.B (.*[ ,])?$status(,|$)" "$check_page" || { echo "the check's status $status is not listed"; exit 1; }
done
grep -A1 -x '\.SH SEE ALSO' "$page" | grep -qx '\.BR dictumbox-check (1),' ||
  { echo "dictumbox(1) does not name dictumbox-check(1) first under SEE ALSO"; exit 1; }
grep -A1 -x '\.SH SEE ALSO' "$check_page" | grep -qx '\.BR dictumbox (1),' ||
  { echo "dictumbox-check(1) does not name dictumbox(1) under SEE ALSO"; exit 1; }
echo "man pages: clean, every exit status, location and variable listed, each naming the other"

#!/usr/bin/env bash
# Each check point of streams/check_points.h stands at exactly one check of
# the program, and every check names one of them; no two share a location,
# so a message names one check; and the README's and the Windows guide's
# lists of locations are the table's, each with its words. Only a look
# over every source at once sees a constant given to two checks or to
# none: the compiler sees one file at a time, and the linker takes a
# constant's every use alike.
# Usage: check_points_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/check_points.sh
source "$root/tests/check_points.sh"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

table=$(check_points)
[ -n "$table" ] || { echo "FAILED: no check point read from streams/check_points.h"; exit 1; }

# The locations are in order, each once.
locations=$(cut -d' ' -f2 <<<"$table")
[ "$locations" = "$(sort <<<"$locations")" ] || fail "the table's locations are out of order"
for location in $(uniq -d <<<"$locations"); do
  fail "$location stands in the table twice: $(awk -v l="$location" '$2 == l { printf "%s ", $1 }' <<<"$table")"
done

# Every call of CheckIo in the program's own sources (the tests, benchmarks
# and fuzzers are none of them), as FILE:LINE:ARGUMENT.
mapfile -t sources < <(cd "$root" &&
  find . \( -name '.*' ! -name . -o -name build -o -name tests -o -name bench -o -name fuzz \) -prune \
    -o \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' -print | sed 's|^\./||' | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "FAILED: no source of the program found"; exit 1; }
calls=$(cd "$root" && { grep -noE '\bCheckIo\([^)]*\)' "${sources[@]}" || true; } |
  sed -E 's/CheckIo\((streams::)?([^)]*)\)$/\2/' | { grep -vE '^[^:]+:[0-9]+:CheckPoint ' || true; })
[ -n "$calls" ] || { echo "FAILED: no call of CheckIo found in the program"; exit 1; }

declare -A sites_of
while IFS=: read -r file line argument; do
  if ! grep -q "^$argument " <<<"$table"; then
    fail "$file:$line: CheckIo($argument) names no check point of the table"
    continue
  fi
  sites_of[$argument]+=" $file:$line"
done <<<"$calls"
while read -r name location _; do
  read -ra sites <<<"${sites_of[$name]:-}"
  case ${#sites[@]} in
    1) ;;
    0) fail "$name ($location) stands at no check" ;;
    *) fail "$name ($location) stands at ${#sites[@]} checks:${sites_of[$name]}" ;;
  esac
done <<<"$table"

for text in README.md docs/windows.txt.in; do
  compare_locations "$root/$text" || failures=$((failures + 1))
done

[ "$failures" -eq 0 ] || exit 1
echo "check points: each at one check, in order, listed with its words in the README and the Windows guide"

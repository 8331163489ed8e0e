#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 30) from the committed seed corpus. Any crash, hang or
# broken invariant fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bash "$root/scripts/setup.sh" build fuzz
cd "$root"
bash scripts/build.sh fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in number_fuzzer reading_fuzzer screen_fuzzer; do
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target"/* "$work/$target"/
  "$root/build/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
    -print_final_stats=1 "$work/$target" 2>"$work/$target.log" || {
      tail -40 "$work/$target.log"; echo "fuzz: $target FAILED"; exit 1; }
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
  echo "fuzz: $target clean after $runs inputs in ${seconds}s"
done

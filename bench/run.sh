#!/usr/bin/env bash
# Measures what a run costs, side by side in one go, and prints each figure
# as a ratio: the typical run against /bin/true, the far end of a large quote
# file against dd making the same 128-byte reads, the copy of all of it as
# one quote against dd copying it, 8 runs started together on one board
# against 8 in a row, peak memory of the typical and far runs,
# bytes per glyph and time on a terminal, and the stream hot paths.
# With --doc the whole output of one run becomes the figures of
# docs/performance.md, with the day and the machine they were measured on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --doc ]; then
  figures=$(mktemp)
  trap 'rm -f "$figures"' EXIT
  bash "$0" | tee "$figures"
  heading="One whole run of \`bash bench/run.sh --doc\`, on $(date -u '+%-d %B %Y at %H:%M UTC'),
on a machine of $(nproc) cores with the temporary folder on
$(df --output=fstype "${TMPDIR:-/tmp}" | tail -1) (load average $(cut -d' ' -f1 /proc/loadavg) when the run ended). Each
figure is a ratio measured side by side in the same run:"
  awk -v figures="$figures" -v heading="$(fmt -w 76 <<<"$heading")" '
    NR == 1 { print; print ""; print heading; print ""; skip = 1; next }
    skip && /^```text$/ { print; while ((getline line < figures) > 0) print line; next }
    skip && /^```$/ { skip = 0 }
    !skip' "$root/docs/performance.md" >"$figures.doc"
  mv "$figures.doc" "$root/docs/performance.md"
  exit
fi
bash "$root/scripts/setup.sh" build bench
cd "$root"
bash scripts/build.sh bench
bin="$root/build/bench"

work=$(mktemp -d)
# The same runs on a board in memory, where only the program's own work is
# measured, and on the temporary folder's disk, where emptying and flushing
# the two files it rewrites is the file system's cost as well.
memory=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT
mkdir "$work/typical" "$work/far" "$memory/typical" "$memory/far"
cp examples/board/* "$work/typical"/
cp examples/board/* "$memory/typical"/
cp examples/board/dix.cfg "$work/far"/
# 32768 counted lines of about 100 bytes, the pointer on line 32767.
awk 'BEGIN { for (i = 1; i <= 32767; i++) printf "Line %05d of a long quote file, padded out to about a hundred bytes......................\r\n", i; printf "*\r\n" }' \
  > "$work/far/quotes.bbs"
cp "$work/far/dix.cfg" "$work/far/quotes.bbs" "$memory/far"/

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
run="$bin/detached"

# Runs a command and its baseline side by side in a folder, hyperfine's own
# options first: sets `first` and `second` to their median times.
side_by_side() {
  local folder=$1 csv="$work/side_by_side.csv"
  shift
  (cd "$folder" && hyperfine -N --export-csv "$csv" "$@" >/dev/null 2>&1)
  first=$(awk -F, 'NR == 2 { print $4 }' "$csv")
  second=$(awk -F, 'NR == 3 { print $4 }' "$csv")
}
where() { [ "$1" = "$memory" ] && echo "in memory (tmpfs)" || echo "on disk ($(df --output=fstype "$1" | tail -1))"; }

for place in "$memory" "$work"; do
  side_by_side "$place/typical" --warmup 100 --runs 1000 "$run $bin/dictumbox" "$run /bin/true"
  echo "typical run, board $(where "$place"): $(ratio "$first" "$second") x /bin/true (median $(ratio "$first" 0.000001) us against $(ratio "$second" 0.000001) us; target at most 1.5)"
  if [ "$place" = "$memory" ]; then in_memory=$first; else on_disk=$first; fi
done
# Every run puts auto.asc and pointer.ndx on disk before it returns; on
# tmpfs that costs nothing, so the ratio is what the flushes cost.
echo "flushes: typical run on disk $(ratio "$on_disk" "$in_memory") x the same run in memory (the disk empties and flushes two files)"

# Every run starts from the same pointer; the copy is not timed. In memory
# the figure is the skip alone; on disk it also holds the two flushes.
for place in "$memory" "$work"; do
  printf '32767\r\n' > "$place/far/pointer.start"
  side_by_side "$place/far" --warmup 5 --runs 50 --prepare "cp pointer.start pointer.ndx" \
    "$run $bin/dictumbox" "$run /bin/dd if=quotes.bbs of=/dev/null bs=128 status=none"
  echo "far end (pointer 32767 of 32768 lines, $(wc -c < "$place/far/quotes.bbs") bytes), board $(where "$place"): $(ratio "$first" "$second") x dd bs=128 (target at most 0.7)"
done

# The whole file as one quote: the copy, against dd making the same 128-byte
# reads and writes from the quote file to a file of its own.
printf '1\r\n' > "$memory/far/pointer.start"
side_by_side "$memory/far" --warmup 5 --runs 50 --prepare "cp pointer.start pointer.ndx" \
  "$run $bin/dictumbox" "$run /bin/dd if=quotes.bbs of=copy.bbs bs=128 status=none"
echo "long copy in memory (the same file as one quote): $(ratio "$first" "$second") x dd bs=128 to a file"

# Nodes that start together take turns on the board: 8 runs at once, each
# waiting for the one before, against the same 8 one after another. A run
# whose turn comes goes on at once, so the two differ by little more than
# the waits' own cost.
together="$work/together.sh"
cat > "$together" <<EOF
#!/bin/sh
if [ "\$1" = at-once ]; then
  for i in 1 2 3 4 5 6 7 8; do $run $bin/dictumbox >/dev/null & done
  wait
else
  for i in 1 2 3 4 5 6 7 8; do $run $bin/dictumbox >/dev/null; done
fi
EOF
chmod +x "$together"
side_by_side "$memory/typical" --warmup 20 --runs 300 "$together at-once" "$together in-a-row"
echo "8 runs at once on one board in memory: $(ratio "$first" "$second") x 8 in a row (target at most 1.3)"

# A board with DOS names in a folder that is also a files area: the run
# reads the folder once for every name it looks up in another case, against
# ls reading the same folder once.
mkdir "$work/crowded"
(cd "$work/crowded" && seq -f 'file%05g.zip' 20000 | xargs touch)
for name in dix.cfg quotes.bbs pointer.ndx; do
  cp "examples/board/$name" "$work/crowded/${name^^}"
done
printf 'an earlier display\r\n' > "$work/crowded/AUTO.ASC"
side_by_side "$work/crowded" --warmup 10 --runs 200 "$run $bin/dictumbox" "$run /bin/ls -f"
echo "DOS-named board among 20,000 files on disk: $(ratio "$first" "$second") x ls -f of the folder (target at most 1.0)"

printf '32767\r\n' > "$work/far/pointer.ndx"
far_memory=$("$bin/peak_memory" "$work/far" "$bin/dictumbox")
typical_memory=$("$bin/peak_memory" "$work/typical" "$bin/dictumbox")
echo "peak memory: far end $(ratio "$far_memory" "$typical_memory") x typical run ($far_memory KiB against $typical_memory KiB; target at most 1.05)"

"$bin/terminal_bytes"
"$bin/stream_benchmark" --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(BM_|Benchmark)'

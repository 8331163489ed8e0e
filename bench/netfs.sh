#!/usr/bin/env bash
# What taking turns costs on a board two machines share over GlusterFS
# (the volume set up and mounted by the README's lines): 8 runs at once,
# 4 from each machine, against the same 8 one after another, and against a
# plain C program that makes the same lock, read, write and flush 8 times
# at once. Needs root, FUSE and network namespaces, as the test does.
# Usage: netfs.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/netfs_volume.sh
source "$root/tests/netfs_volume.sh"
netfs_enter "$@"
command -v hyperfine >/dev/null || netfs_skip "hyperfine is not installed (bash scripts/setup.sh bench)"

work=$(mktemp -d)
trap 'netfs_down; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

cc -O2 -static -o "$work/plain_turn" "$root/bench/plain_turn.c"
netfs_up "$work/netfs"
netfs_readme_volume "$root/README.md"
folder=$netfs_readme_folder
for machine in A B; do netfs_mount "$machine" "$folder" mount "$folder"; done

board=$folder/node
netfs_on A mkdir -p "$board"
netfs_on A cp "$root"/examples/board/dix.cfg "$root"/examples/board/quotes.bbs "$board"/
printf '1\r\n' | netfs_on A tee "$board/pointer.ndx" >/dev/null

# Each machine's runs start in its own namespaces, in the board's folder.
turns="$work/turns.sh"
cat >"$turns" <<EOF
#!/usr/bin/env bash
# turns.sh at-once|in-a-row COMMAND: 4 runs from each machine.
on() { nsenter --target "\$1" --net --mount --wdns="$board" setsid "\$2" </dev/null >/dev/null; }
for i in 1 2 3 4; do
  for machine in ${netfs_holder[A]} ${netfs_holder[B]}; do
    if [ "\$1" = at-once ]; then on "\$machine" "\$2" & else on "\$machine" "\$2"; fi
  done
done
wait
EOF
chmod +x "$turns"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
csv="$work/times.csv"
hyperfine -N --warmup 3 --runs 30 --export-csv "$csv" \
  "$turns at-once $program" "$turns in-a-row $program" "$turns at-once $work/plain_turn" \
  >/dev/null 2>&1
at_once=$(awk -F, 'NR == 2 { print $4 }' "$csv")
in_a_row=$(awk -F, 'NR == 3 { print $4 }' "$csv")
plain=$(awk -F, 'NR == 4 { print $4 }' "$csv")
echo "8 runs at once on a GlusterFS board from two machines: $(ratio "$at_once" "$in_a_row") x 8 in a row," \
  "$(ratio "$at_once" "$plain") x a plain C lock, read, write and flush 8 times at once" \
  "(medians $(ratio "$at_once" 0.001) ms, $(ratio "$in_a_row" 0.001) ms, $(ratio "$plain" 0.001) ms)"

#!/usr/bin/env bash
# Ends a run by SIGKILL, and by SIGTERM, at every system call it makes in
# turn, and checks what the board is left with each time: pointer.ndx holds
# the old number or the new one, never nothing (after SIGTERM, which the
# commit holds off, the old bytes or the new ones, never a mix of both);
# and it holds the new one only when auto.asc is the whole new display
# file.
# Usage: kill_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

quote_line() { printf 'Quote %s %0200d' "$1" 0; }
make_board() {  # folder, pointer, whether auto.asc exists already
  mkdir -p "$1"
  printf 'Header of the board\r\n3\r\n' > "$1/dix.cfg"
  { quote_line A; printf '\r\n'; quote_line A2; printf '\r\n*\r\n'; quote_line B; printf '\r\n*\r\n'; } > "$1/quotes.bbs"
  printf '%s\r\n' "$2" > "$1/pointer.ndx"
  if [ "$3" = yes ]; then printf 'the display file of an earlier run\r\n' > "$1/auto.asc"; fi
}
first_token() { tr '\000-\040' '\n' < "$1" | grep -m1 . || true; }
# The program run under strace in a board, with no terminal.
traced_run() {  # folder, strace options...
  local folder=$1
  shift
  (cd "$folder" && setsid -w strace -f -qq "$@" "$program" </dev/null >/dev/null)
}

# One case: the run killed by the signal at the k-th call of the syscall;
# prints what broke, if anything.
check_case() {  # name old display_exists new syscall k signal
  local name=$1 old=$2 display_exists=$3 new=$4 syscall=$5 k=$6 signal=$7
  local board_dir="$work/$name-$syscall-$k-$signal" pointer bytes where
  make_board "$board_dir" "$old" "$display_exists"
  traced_run "$board_dir" -o /dev/null -e trace="$syscall" \
    -e inject="$syscall:signal=$signal:when=$k" 2>/dev/null || true
  pointer=$(first_token "$board_dir/pointer.ndx")
  bytes=$(od -An -c "$board_dir/pointer.ndx")
  where="$name, $signal at $syscall #$k"
  if { [ "$pointer" != "$old" ] && [ "$pointer" != "$new" ]; } ||
     { [ "$signal" = SIGTERM ] && [ "$bytes" != "$old_bytes" ] && [ "$bytes" != "$new_bytes" ]; }; then
    echo "FAILED: $where: pointer.ndx holds '$(tr -s ' ' <<<"$bytes")'"
  elif [ "$pointer" = "$new" ] && [ "$new" != "$old" ] &&
       ! cmp -s "$board_dir/auto.asc" "$work/$name-reference/auto.asc"; then
    echo "FAILED: $where: the pointer moved on but auto.asc is not whole"
  fi
  rm -rf "$board_dir"
}

# The cases are independent runs in folders of their own: as many at once
# as the machine has processors, each one's verdict in a file of its own.
slots=$(nproc)
cases=0
# Past the end, a long old number gives way to a short new one: a stop
# between the write and the cut would leave both (SIGKILL can: the new
# number, then the old one's tail, which no read takes).
for board in "typical 1 yes" "first-run 1 no" "end-of-file 9 yes" "past-end 100 yes"; do
  read -r name old display_exists <<<"$board"
  reference="$work/$name-reference"
  make_board "$reference" "$old" "$display_exists"
  traced_run "$reference" -o "$work/$name.trace"
  new=$(first_token "$reference/pointer.ndx")
  # What SIGTERM may leave: the old bytes or the new ones.
  old_bytes=$(printf '%s\r\n' "$old" | od -An -c)
  new_bytes=$(od -An -c "$reference/pointer.ndx")
  # Every call of the run by name, with how often it is made.
  calls=$(grep -oE '^[0-9]+ +[a-z_0-9]+\(' "$work/$name.trace" | awk '{ sub(/\(/, "", $2); print $2 }' |
          sort | uniq -c | awk '{ print $2 ":" $1 }')
  for call in $calls; do
    syscall=${call%%:*}
    for ((k = 1; k <= ${call##*:}; k++)); do
      for signal in SIGKILL SIGTERM; do
        cases=$((cases + 1))
        while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
        check_case "$name" "$old" "$display_exists" "$new" "$syscall" "$k" "$signal" \
          >"$work/verdict-$cases" &
      done
    done
  done
done
wait
verdicts=$(cat "$work"/verdict-*)
failures=$(grep -c '^FAILED' <<<"$verdicts" || true)
[ -z "$verdicts" ] || echo "$verdicts"
echo "$cases kills checked, $failures broke the board"
[ "$failures" -eq 0 ]

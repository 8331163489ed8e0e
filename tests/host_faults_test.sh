#!/usr/bin/env bash
# Host faults injected with strace into whole runs: every interrupted call
# is asked again (network and FUSE file systems cut calls short), a folder
# flush that fails is the run's failure, and a board with DOS names has
# its folder read once, however many names are looked up in another case.
# Usage: host_faults_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A DOS-named board without a display file yet: the run reads the folder,
# creates auto.asc and flushes the folder.
make_board() {
  rm -rf "$1" && mkdir -p "$1"
  printf 'Header\r\n3\r\n' > "$1/DIX.CFG"
  printf 'A1\r\nA2\r\n*\r\nB1\r\n*\r\n' > "$1/QUOTES.BBS"
  printf '1\r\n' > "$1/POINTER.NDX"
}
run() {  # folder, strace options...
  local folder=$1
  shift
  (cd "$folder" && setsid -w strace -f -qq "$@" "$program" </dev/null >"$folder.out" 2>/dev/null)
}

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

make_board "$work/reference"
run "$work/reference" -o "$work/reference.trace" || fail "the reference run"
[ "$(cat "$work/reference/POINTER.NDX")" = $'4\r' ] || fail "the reference run's pointer"

reads=$(grep -cE '^[0-9]+ +getdents64\(.*\) = 0$' "$work/reference.trace" || true)
[ "$reads" -eq 1 ] || fail "the folder was read $reads times in one run"

make_board "$work/flush"
status=0
run "$work/flush" -o /dev/null -e trace=fsync -e inject=fsync:error=EIO || status=$?
[ "$status" -eq 160 ] || fail "a failed folder flush ended with $status, not 160"
grep -q '^Runtime error 160 at ' "$work/flush.out" || fail "no message for the failed folder flush"
[ "$(cat "$work/flush/POINTER.NDX")" = $'1\r' ] || fail "the pointer moved after a failed folder flush"
# The file was made before its folder's flush failed: it stays, empty.
{ [ -f "$work/flush/auto.asc" ] && [ ! -s "$work/flush/auto.asc" ]; } ||
  fail "a failed folder flush did not leave the new auto.asc empty"

cases=0
for call in openat newfstatat fcntl flock lseek ftruncate fdatasync fsync read write pread64 getdents64; do
  count=$(grep -cE "^[0-9]+ +$call\(" "$work/reference.trace" || true)
  for ((k = 1; k <= count; k++)); do
    cases=$((cases + 1))
    make_board "$work/run"
    status=0
    run "$work/run" -o /dev/null -e trace="$call" -e inject="$call:error=EINTR:when=$k" || status=$?
    if [ "$status" -ne 0 ]; then
      fail "EINTR at $call #$k ended the run with $status: $(cat "$work/run.out")"
    elif ! cmp -s "$work/run/AUTO.ASC" "$work/reference/auto.asc" &&
         ! cmp -s "$work/run/auto.asc" "$work/reference/auto.asc"; then
      fail "EINTR at $call #$k: the display file differs"
    elif ! cmp -s "$work/run/POINTER.NDX" "$work/reference/POINTER.NDX"; then
      fail "EINTR at $call #$k: the pointer differs"
    fi
  done
done
echo "$cases interrupted calls and 2 other faults checked, $failures failed"
[ "$failures" -eq 0 ]

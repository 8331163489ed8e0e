#!/usr/bin/env bash
# Host faults injected with strace into whole runs: every interrupted call
# is asked again (network and FUSE file systems cut calls short), a folder
# flush that fails is the run's failure, a board with DOS names has its
# folder read once, however many names are looked up in another case, a
# name made by another before the create is looked up again, and the
# board's lock falls back only where a file system keeps no such lock.
# Usage: host_faults_test.sh PROGRAM SHORT_WAIT_PROGRAM
set -euo pipefail
program=$(realpath "$1")
short_wait_program=$(realpath "$2")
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
  (cd "$folder" && setsid -w strace -f -qq "$@" "${run_program:-$program}" </dev/null >"$folder.out" 2>"$folder.err")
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

# A name made by another between the look-up and the create (EEXIST at
# the create, as strace answers it) is looked up again, not a failure.
create_call=$(grep -E '^[0-9]+ +openat\(' "$work/reference.trace" | grep -n 'O_CREAT' | head -1 | cut -d: -f1)
[ -n "$create_call" ] || fail "the reference run created no file"
make_board "$work/raced"
status=0
run "$work/raced" -o /dev/null -e trace=openat -e inject=openat:error=EEXIST:when="$create_call" || status=$?
[ "$status" -eq 0 ] || fail "a name made before the create ended with $status, not 0"
[ "$(cat "$work/raced/POINTER.NDX")" = $'4\r' ] || fail "the pointer stood still after a name made before the create"

# Rare answers of the host: EPERM (an immutable file) is refused access;
# EINVAL from a folder flush means the folder cannot be flushed at all.
make_board "$work/immutable"
status=0
run "$work/immutable" -o /dev/null -e trace=fdatasync -e inject=fdatasync:error=EPERM || status=$?
[ "$status" -eq 5 ] || fail "EPERM from a flush ended with $status, not 5"
make_board "$work/unflushable"
status=0
run "$work/unflushable" -o /dev/null -e trace=fsync -e inject=fsync:error=EINVAL || status=$?
[ "$status" -eq 0 ] || fail "EINVAL from a folder flush ended with $status, not 0"
[ "$(cat "$work/unflushable/POINTER.NDX")" = $'4\r' ] || fail "the pointer stood still after EINVAL from a folder flush"

# Where /proc is a plain folder (a chroot's), a file is opened by its name
# once its handle has been checked: a name given to another file in
# between (root's own second name for a secret, while strace holds the open
# back) is refused, not emptied and written.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  swap="$work/swap"
  mkdir -p "$swap/proc"
  in_plain_proc() {  # folder, command...
    # The inner shell expands its own arguments.
    # shellcheck disable=SC2016
    setsid -w unshare -m sh -c 'mount --make-rprivate / && mount --bind "$1" /proc && cd "$2" && shift 2 && exec "$@"' \
      sh "$swap/proc" "$@" </dev/null >/dev/null 2>&1
  }
  make_board "$swap/board" && printf 'old\r\n' > "$swap/board/auto.asc"
  in_plain_proc "$swap/board" strace -f -qq -o "$swap/trace" -e trace=openat "$program" || true
  open_by_name=$(grep -E 'openat\(' "$swap/trace" | grep -n '"auto.asc", O_WRONLY' | head -1 | cut -d: -f1)
  if [ -z "$open_by_name" ]; then
    fail "with a plain folder as /proc, auto.asc was not opened by its name"
  else
    make_board "$swap/board" && printf 'old\r\n' > "$swap/board/auto.asc"
    printf 'root only\r\n' > "$swap/secret"
    (sleep 0.3 && ln "$swap/secret" "$swap/board/swapped" && mv "$swap/board/swapped" "$swap/board/auto.asc") &
    status=0
    in_plain_proc "$swap/board" strace -f -qq -o /dev/null -e trace=openat \
      -e inject=openat:delay_enter=1000000:when="$open_by_name" "$program" || status=$?
    wait
    [ "$status" -eq 5 ] || fail "a name swapped before its open by name ended with $status, not 5"
    [ "$(cat "$swap/secret")" = $'root only\r' ] || fail "a name swapped before its open by name was written through"
  fi
else
  echo "skipped: a plain folder as /proc takes root and a mount namespace"
fi

# The board's lock: its first call on the pointer, by number among the
# run's fcntl calls.
lock_call=$(grep -E '^[0-9]+ +fcntl\(' "$work/reference.trace" | grep -n F_OFD_SETLK | head -1 | cut -d: -f1)
[ -n "$lock_call" ] || fail "the reference run took no lock on the pointer"
no_record_locks=(-e trace=fcntl -e inject=fcntl:error=EINVAL:when="$lock_call")
# A file system without record locks: the folder's lock, exclusive, held
# by another (flock(1) as a run would hold it) or free.
for holder in "flock -x" "flock -s" ""; do
  make_board "$work/folder"
  if [ -n "$holder" ]; then
    $holder "$work/folder" sleep 3 &
    holder_pid=$!
    sleep 0.2
  fi
  status=0
  run_program=$short_wait_program run "$work/folder" -o /dev/null "${no_record_locks[@]}" || status=$?
  if [ -n "$holder" ]; then
    kill "$holder_pid" 2>/dev/null || true
    wait "$holder_pid" 2>/dev/null || true
    expected=5
  else
    expected=0
  fi
  [ "$status" -eq "$expected" ] || fail "no record locks, folder ${holder:-free}: status $status, not $expected"
  if [ "$expected" -eq 5 ] && [ -e "$work/folder/auto.asc" ]; then
    fail "no record locks, folder held (${holder}): the run wrote auto.asc"
  fi
done
# Nothing can be locked at all: the run goes on, and says so.
make_board "$work/no-locks"
status=0
run "$work/no-locks" -o /dev/null -e trace=fcntl,flock -e inject=fcntl:error=EINVAL:when="$lock_call" \
  -e inject=flock:error=EOPNOTSUPP || status=$?
[ "$status" -eq 0 ] || fail "a board with no locks at all ended with $status, not 0"
grep -q 'keeps no locks' "$work/no-locks.err" || fail "a board with no locks at all said nothing on standard error"
[ "$(cat "$work/no-locks/POINTER.NDX")" = $'4\r' ] || fail "a board with no locks at all kept its pointer"
# A lock that fails (a network file system's lock service down) is the
# run's failure, on the first try and in the wait, never a run that goes
# on unlocked: among runs started together, half of them failing so, every
# run that ends well has its advance.
make_board "$work/together"
awk 'BEGIN { for (i = 1; i <= 200; i++) printf "Quote %d\r\n*\r\n", i }' > "$work/together/QUOTES.BBS"
successes=0
for round in 1 2 3 4 5 6 7 8; do
  pids=()
  for i in $(seq 16); do
    case $((i % 4)) in
      0) when="$lock_call" ;;
      1) when="$((lock_call + 1))" ;;
      *) when="" ;;
    esac
    if [ -n "$when" ]; then
      (cd "$work/together" && setsid -w strace -f -qq -o /dev/null -e trace=fcntl \
         -e inject=fcntl:error=ENOLCK:when="$when" "$program" </dev/null >/dev/null 2>&1) &
    else
      (cd "$work/together" && setsid -w "$program" </dev/null >/dev/null 2>&1) &
    fi
    pids+=("$!:$when")
  done
  for entry in "${pids[@]}"; do
    status=0
    wait "${entry%%:*}" || status=$?
    if [ "$status" -eq 0 ]; then
      successes=$((successes + 1))
      [ "${entry#*:}" != "$lock_call" ] || fail "round $round: a run whose first lock call failed ended well"
    elif [ "$status" -ne 162 ]; then
      fail "round $round: a run ended with $status"
    fi
  done
  expected=$((1 + 2 * successes))
  [ "$(cat "$work/together/POINTER.NDX")" = "$expected"$'\r' ] ||
    fail "round $round: $successes runs ended well, the pointer is $(tr -d '\r\n' < "$work/together/POINTER.NDX"), not $expected"
done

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
echo "$cases interrupted calls and the other faults checked, $failures failed"
[ "$failures" -eq 0 ]

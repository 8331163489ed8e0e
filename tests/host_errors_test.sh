#!/usr/bin/env bash
# Every errno the program maps onto a failure code, injected with strace at
# a real call of a whole run, and the status that run ends with: a table of
# the call, which of its occurrences (found in a reference run's trace),
# the injected answer and the status. A failed run's message on standard
# output is compared byte for byte, and a run that should go on must leave
# the board as a run without the fault does.
# Usage: host_errors_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A board without a display file yet, or with /dev/null as its display.
make_board() {  # folder, shape
  rm -rf "$1" && mkdir -p "$1"
  printf 'Header\r\n3\r\n' > "$1/dix.cfg"
  printf 'A1\r\nA2\r\n*\r\nB1\r\n*\r\n' > "$1/quotes.bbs"
  printf '1\r\n' > "$1/pointer.ndx"
  [ "$2" != device ] || ln -s /dev/null "$1/auto.asc"
  return 0
}
run() {  # folder, strace options...
  local folder=$1
  shift
  # A run that never ends (a write taking nothing, asked again for ever)
  # is a failure, not a stalled suite.
  (cd "$folder" && setsid -w timeout 20 strace -f -qq -o /dev/null "$@" "$program" \
     </dev/null >"$folder.out" 2>"$folder.err")
}

# What standard error says where a run goes on unlocked, byte for byte.
printf "dictumbox: this board's file system keeps no locks; runs started together are not kept apart\n" \
  > "$work/no-locks.expected"
printf "dictumbox: this board's file system keeps no record locks and its folder may not be read to be locked instead; runs started together are not kept apart\n" \
  > "$work/unreadable-folder.expected"
: > "$work/nothing.expected"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A board's file system that keeps no record locks: the first lock call on
# the pointer answers EINVAL, as such a file system does.
base_injection() {  # shape
  [ "$1" = no-record-locks ] || return 0
  local when
  when=$(grep -E '^[0-9]+ +fcntl\(' "$work/file.trace" | grep -n F_OFD_SETLK | head -1 | cut -d: -f1)
  echo "fcntl:error=EINVAL:when=$when"
}

# The reference runs, one per shape, traced.
for shape in file device no-record-locks; do
  make_board "$work/reference-$shape" "$shape"
  base=$(base_injection "$shape")
  (cd "$work/reference-$shape" && setsid -w strace -f -qq -o "$work/$shape.trace" \
     ${base:+-e inject="$base"} "$program" </dev/null >/dev/null 2>&1) ||
    fail "the reference run on a $shape board"
done

# The number of the first call of a kind whose traced line matches the
# pattern, among the calls of that kind: what strace's when= counts.
occurrence() {  # shape, call, pattern
  grep -E "^[0-9]+ +$2\(" "$work/$1.trace" | grep -nE -- "$3" | head -1 | cut -d: -f1
}

# shape; call; the occurrence's line; injected; another call injected;
# status; what standard error says (nothing where empty)
# The pointer's and the quotes' look-ups, the display's create or open, its
# one write, the quotes' read, the board's first lock call, every flush and
# close, and the folder's lock where the file system keeps no record locks.
cases=(
  "file;openat;\"pointer.ndx\", O_RDONLY.*O_PATH;error=EMFILE;;4"
  "file;openat;\"pointer.ndx\", O_RDONLY.*O_PATH;error=ENFILE;;4"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=ENOENT;;2"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=ENOTDIR;;3"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=EMFILE;;4"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=ENFILE;;4"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=EACCES;;5"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=EPERM;;5"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=EIO;;161"
  "file;openat;\"quotes.bbs\", O_RDONLY.*O_PATH;error=ELOOP;;162"
  "file;openat;\"auto.asc\", O_WRONLY\|O_CREAT;error=EISDIR;;5"
  "file;openat;\"auto.asc\", O_WRONLY\|O_CREAT;error=ENOSPC;;101"
  "file;openat;\"auto.asc\", O_WRONLY\|O_CREAT;error=EDQUOT;;101"
  "file;openat;\"auto.asc\", O_WRONLY\|O_CREAT;error=EROFS;;150"
  "file;openat;\"auto.asc\", O_WRONLY\|O_CREAT;error=EIO;;160"
  "device;openat;\"self/fd/[0-9]+\", O_WRONLY;error=ENXIO;;5"
  "file;write;^[0-9]+ +write\(;error=ENOSPC;;101"
  "file;write;^[0-9]+ +write\(;error=EDQUOT;;101"
  "file;write;^[0-9]+ +write\(;error=EFBIG;;101"
  "file;write;^[0-9]+ +write\(;error=EIO;;160"
  "file;write;^[0-9]+ +write\(;error=ENOLCK;;162"
  "file;write;^[0-9]+ +write\(;retval=0;;101"
  "file;write;^[0-9]+ +write\(;error=ENOSPC;fdatasync:error=EIO;101"
  "device;write;^[0-9]+ +write\(;retval=0;;0"
  "file;read;\"A1;error=EIO;;161"
  "file;fcntl;F_OFD_SETLK;error=EACCES;;0"
  "file;fcntl;F_OFD_SETLK;error=EAGAIN;;0"
  "file;fcntl;F_OFD_SETLK;error=ENOLCK;;162"
  "file;fcntl;F_OFD_SETLK;error=EIO;;160"
  "file;fdatasync;.;error=EINVAL;;0"
  "file;close;.;error=EINTR;;0"
  "no-record-locks;openat;\".\", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY;error=EMFILE;;4"
  "no-record-locks;openat;\".\", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY;error=ENFILE;;4"
  "no-record-locks;openat;\".\", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY;error=EACCES;;0;unreadable-folder"
  "no-record-locks;flock;.;error=EOPNOTSUPP;;0;no-locks"
  "no-record-locks;flock;.;error=EINVAL;;0;no-locks"
  "no-record-locks;flock;.;error=ENOLCK;;162"
)

for entry in "${cases[@]}"; do
  IFS=';' read -r shape call line injected also status said <<<"$entry"
  what="$injected at $call ($line) on a $shape board${also:+ and $also}"
  when=$(occurrence "$shape" "$call" "$line")
  if [ -z "$when" ]; then
    fail "$what: the reference run made no such call"
    continue
  fi
  # A flush or a close answers so every time; any other call once.
  case $call in fdatasync | close) when="$when+" ;; esac
  base=$(base_injection "$shape")
  options=(-e trace="$call${also:+,${also%%:*}}${base:+,fcntl}" -e inject="$call:$injected:when=$when")
  [ -z "$also" ] || options+=(-e inject="$also")
  [ -z "$base" ] || options+=(-e inject="$base")
  make_board "$work/run" "$shape"
  got=0
  run "$work/run" "${options[@]}" || got=$?
  cmp -s "$work/run.err" "$work/${said:-nothing}.expected" ||
    fail "$what: standard error says: $(od -An -c "$work/run.err" | tr -s ' \n' ' ')"
  if [ "$got" -ne "$status" ]; then
    fail "$what: status $got, not $status"
  elif [ "$status" -ne 0 ]; then
    # One line, the message alone: no byte before or after it.
    message=$(od -An -c "$work/run.out" | tr -s ' \n' ' ')
    printf '%s' "$(cat "$work/run.out")" | grep -qxE "Runtime error $(printf '%03d' "$status") at [0-9A-F]{4}:[0-9A-F]{4}\."$'\r' ||
      fail "$what: the message is not one line: $message"
    [ "$(wc -l <"$work/run.out")" -eq 1 ] || fail "$what: the message is not one line: $message"
    [ "$(cat "$work/run/pointer.ndx")" = $'1\r' ] || fail "$what: the pointer moved"
  else
    cmp -s "$work/run/pointer.ndx" "$work/reference-$shape/pointer.ndx" || fail "$what: the pointer differs"
    [ "$shape" = device ] || cmp -s "$work/run/auto.asc" "$work/reference-$shape/auto.asc" ||
      fail "$what: the display file differs"
  fi
done
# Out of handles is "no free handle" (4) wherever it strikes, never a board
# without locks: a run under a handle limit of 3 to 6, on a free board and
# on one another run holds (stalled in its display's flush) for a moment.
limited=0
for limit in 3 4 5 6; do
  for board in free held; do
    make_board "$work/limited" file
    holder=
    if [ "$board" = held ]; then
      (cd "$work/limited" && setsid -w strace -f -qq -o /dev/null -e trace=fdatasync \
         -e inject=fdatasync:delay_enter=1500000:when=1 "$program" </dev/null >/dev/null 2>&1) &
      holder=$!
      # It holds the board from before it makes the display file.
      until [ -e "$work/limited/auto.asc" ]; do sleep 0.01; done
    fi
    got=0
    (cd "$work/limited" && setsid -w timeout 20 prlimit --nofile="$limit" "$program" \
       </dev/null >"$work/limited.out" 2>"$work/limited.err") || got=$?
    [ -z "$holder" ] || wait "$holder" || fail "the run holding the board under a limit of $limit"
    limited=$((limited + 1))
    case $got in
      0 | 4) ;;
      *) fail "a handle limit of $limit on a $board board: status $got" ;;
    esac
    cmp -s "$work/limited.err" "$work/nothing.expected" ||
      fail "a handle limit of $limit on a $board board: standard error says: $(cat "$work/limited.err")"
  done
done

echo "${#cases[@]} injected answers and $limited handle limits checked, $failures failed"
[ "$failures" -eq 0 ]

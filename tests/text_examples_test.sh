#!/usr/bin/env bash
# The failures the shipped texts show, each caused on a board and compared:
# every "NNN at XXXX:YYYY" message (or "NNN at XXXX:…", its part alone),
# every location "XXXX:YYYY" shown alone, and every exit status in the
# status tables of the README, the man page and the Windows guide maps to a
# situation of the table below, its locations named by the check points of
# streams/check_points.h. An example the table lacks, or whose situation
# prints something else, fails. The texts' lists of every location are the
# table's own (check_points_test.sh, man_page_test.sh), not examples.
# Usage: text_examples_test.sh PROGRAM SHORT-WAIT-PROGRAM
set -euo pipefail
program=$(realpath "$1")
short_wait=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/check_points.sh
source "$root/tests/check_points.sh"
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
board="$work/board"

fresh() {
  rm -rf "$board"
  mkdir "$board"
  cp "$root"/examples/board/* "$board"/
}
# Runs a command in the board with no standard input and, in a session of
# its own, no terminal (so that no run draws on the terminal of whoever runs
# the tests), keeping its status and what it printed; the output goes
# through a pipe, which a file-size limit does not cut.
run() {
  status=0
  output=$(cd "$board" && setsid -w "$@" </dev/null 2>/dev/null) || status=$?
}

# A run that holds the board's lock and waits at its first ftruncate (the
# emptying of auto.asc); the lock is seen in /proc/locks, so what follows
# meets a held board.
holder=""
start_holder() {
  echo old >"$board/auto.asc"
  (cd "$board" && exec setsid -w strace -qq -o /dev/null -e trace=ftruncate \
    -e inject=ftruncate:delay_enter=6000000:when=1 "$program" </dev/null >/dev/null) &
  holder=$!
  local inode
  inode=$(stat -c %i "$board/pointer.ndx")
  for _ in $(seq 200); do
    grep -q ":$inode 1073741824 " /proc/locks && return
    sleep 0.05
  done
  echo "the holding run never took the board's lock"
  exit 1
}
# Ends the holder's program with SIGTERM, keeping the holder's status.
end_holder() {
  local tracee
  tracee=$(cat "/proc/$holder/task/$holder/children")
  kill -TERM "$tracee"
  held_status=0
  wait "$holder" || held_status=$?
}

situation_complete() { fresh; run "$program"; }
situation_no_config() { fresh; rm "$board/dix.cfg"; run "$program"; }
situation_no_pointer() { fresh; rm "$board/pointer.ndx"; run "$program"; }
situation_no_quotes() { fresh; rm "$board/quotes.bbs"; run "$program"; }
situation_folder_removed() {
  fresh
  mkdir "$board/gone"
  status=0
  output=$(cd "$board/gone" && rmdir "$board/gone" && exec setsid -w "$program" </dev/null) || status=$?
}
situation_few_handles() { fresh; run bash -c 'ulimit -n 5 && exec "$0"' "$program"; }
situation_display_is_folder() { fresh; mkdir "$board/auto.asc"; run "$program"; }
situation_board_held() {
  fresh
  start_holder
  run "$short_wait"
  end_holder
}
situation_size_limit() { fresh; run bash -c 'ulimit -f 0 && exec "$0"' "$program"; }
situation_malformed_pointer() { fresh; printf '12abc\r\n' >"$board/pointer.ndx"; run "$program"; }
# The board's folder bound read-only onto itself in a mount namespace of the
# run's own (a user namespace's where the test is not root).
situation_read_only() {
  fresh
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
  # shellcheck disable=SC2016 # the inner shell expands them
  local read_only='mount --bind . . && mount -o remount,bind,ro . && cd "$PWD"'
  if ! (cd "$board" && unshare --mount "${as_root[@]}" sh -c "$read_only" 2>/dev/null); then
    status=skipped
    output="no mount namespace here to make a read-only board"
    return
  fi
  # shellcheck disable=SC2016
  run unshare --mount "${as_root[@]}" sh -c "$read_only"' && exec "$0"' "$program"
}
# The disk's own faults, told by the kernel at the first write or read.
situation_write_fault() {
  fresh
  run strace -qq -o /dev/null -e trace=write -e inject=write:error=EIO:when=1 "$program"
}
situation_read_fault() {
  fresh
  run strace -qq -o /dev/null -e trace=read -e inject=read:error=EIO:when=1 "$program"
}
situation_link_loop() {
  fresh
  ln -s loop "$board/auto.asc"
  ln -s auto.asc "$board/loop"
  run "$program"
}
situation_terminated() {
  fresh
  start_holder
  end_holder
  status=$held_status
  output=""
}

opening_pointer=$(check_point_location kOpeningPointer)
config_part=$(check_point_location kOpeningConfig)
config_part=${config_part%:*}
quotes_part=$(check_point_location kOpeningQuotes)
quotes_part=${quotes_part%:*}
board_part=$(check_point_location kTakingBoardTurn)
board_part=${board_part%:*}
# What each example is, by what the texts show.
declare -A situation_for=(
  ["status 0"]=complete
  ["status 2"]=no_config
  ["status 3"]=folder_removed
  ["status 4"]=few_handles
  ["status 5"]=display_is_folder
  ["status 101"]=size_limit
  ["status 106"]=malformed_pointer
  ["status 150"]=read_only
  ["status 160"]=write_fault
  ["status 161"]=read_fault
  ["status 162"]=link_loop
  ["status 255"]=terminated
  ["002 at $config_part:"]=no_config
  ["002 at $quotes_part:"]=no_quotes
  ["002 at $opening_pointer"]=no_pointer
  ["at $opening_pointer"]=no_pointer
  ["005 at $board_part:"]=board_held
)

# Examples as "TEXT:LINE" and what they show, read from where each text
# keeps them.
places=()
keys=()
texts=(README.md NEWS.md)
for text in "$root"/docs/*.md; do texts+=("docs/${text##*/}"); done
texts+=(docs/dictumbox.1.in docs/windows.txt.in)
for text in "${texts[@]}"; do
  declare -A listed=()
  case $text in
    README.md | docs/dictumbox.1.in | docs/windows.txt.in)
      while read -r line _; do listed[$line]=1; done < <(listed_locations "$root/$text") ;;
  esac
  while IFS=: read -r line key; do
    [ -z "${listed[$line]:-}" ] || continue
    [[ $key == [0-9][0-9][0-9]\ * ]] || key="at $key"
    key=${key%…}
    places+=("$text:$line")
    keys+=("${key%...}")
  done < <(grep -noE '([0-9]{3} at )?[0-9A-F]{4}:([0-9A-F]{4}|…|\.\.\.)' "$root/$text" || true)
done
status_rows() {  # text, awk program printing "LINE STATUS-CELL"
  local text=$1 cell line rows=0
  while read -r line cell; do
    cell=${cell//,/ }
    if [[ $cell =~ ^([0-9]+)-([0-9]+)$ ]]; then
      cell=$(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
    fi
    for status in $cell; do
      places+=("$text:$line")
      keys+=("status $status")
    done
    rows=$((rows + 1))
  done < <(awk "$2" "$root/$text")
  [ "$rows" -gt 0 ] || { echo "no exit-status table found in $text"; exit 1; }
}
# shellcheck disable=SC2016 # awk's own fields
status_rows README.md '/^### Exit statuses/ { on = 1; next } /^##/ { on = 0 }
  on && /^\| [0-9]/ { split($0, cells, "|"); print NR, cells[2] }'
# shellcheck disable=SC2016
status_rows docs/dictumbox.1.in '/^\.SH EXIT STATUS/ { on = 1; next } /^\.(SH|PP)/ { on = 0 }
  on && /^\.B [0-9]/ { $1 = ""; print NR, $0 }'
# shellcheck disable=SC2016
status_rows docs/windows.txt.in '/^When a run fails/ { on = 1 }
  on && /^  (0|[1-9][0-9]*)(-[0-9]+)?  / { print NR, $1 }'

declare -A status_of output_of
failures=0
for i in "${!keys[@]}"; do
  place=${places[$i]}
  key=${keys[$i]}
  name=${situation_for[$key]:-}
  if [ -z "$name" ]; then
    echo "FAILED: $place: \"$key\" is in no situation of this test's table"
    failures=$((failures + 1))
    continue
  fi
  if [ -z "${status_of[$name]:-}" ]; then
    "situation_$name"
    status_of[$name]=$status
    output_of[$name]=${output%$'\r'}
  fi
  got_status=${status_of[$name]}
  got=${output_of[$name]}
  if [ "$got_status" = skipped ]; then
    echo "skipped: $place: \"$key\": $got"
    continue
  fi
  if [[ $key == status* ]]; then
    [ "$got_status" -eq "${key#status }" ] && matches=yes || matches=no
  else
    message="Runtime error $key"
    # A whole location names the very check; a file alone, any of its own.
    matches=no
    if [[ $key == at* ]]; then
      [[ $got == "Runtime error "[0-9][0-9][0-9]" $key." ]] && matches=yes
    elif code=$((10#${key%% *})) && [[ $key == *: ]]; then
      [[ $got == "$message"[0-9A-F][0-9A-F][0-9A-F][0-9A-F]. ]] && [ "$got_status" -eq $code ] && matches=yes
    else
      [ "$got" = "$message." ] && [ "$got_status" -eq $code ] && matches=yes
    fi
  fi
  if [ "$matches" = yes ]; then
    echo "ok: $place: \"$key\" ($name: $got_status${got:+, $got})"
    continue
  fi
  echo "FAILED: $place: \"$key\": the $name run ended with $got_status and printed \"$got\""
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "text examples: every message and exit status the texts show is what its situation gives"

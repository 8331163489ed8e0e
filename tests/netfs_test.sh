#!/usr/bin/env bash
# One board on a GlusterFS volume mounted by two machines: rounds of runs
# started together from both, several per machine, while harmless signals
# (SIGCONT, SIGWINCH) rain on them. No run may stay in a lock call past its
# bound (a FUSE request the server never answers, seen in /proc), and
# every run that ends 0 must have moved the pointer on once: on a volume
# set up and mounted by the README's own lines, and on one with the
# README's volume settings alone, mounted with no options.
# Usage: netfs_test.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$(realpath "$1")
rounds=${2:-${NETFS_ROUNDS:-30}}
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/netfs_volume.sh
source "$root/tests/netfs_volume.sh"
netfs_enter "$@"

work=$(mktemp -d)
storm_process=""
trap '[ -z "$storm_process" ] || kill "$storm_process" 2>/dev/null; netfs_down; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# Runs per machine in each round: enough waiting at once on one client for
# its lock calls to meet the signals.
per_machine=8
# A run's wait is 10 s; its own work on the volume a fraction of one. Past
# this it is stuck.
bound_seconds=14
quotes=40

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

netfs_up "$work/netfs"
echo "netfs: the server and two machines are up"

# The README's volume, made and set by its own lines, mounted by its own
# fstab line on both machines; and one more made by the same lines, mounted
# with the client's defaults: its caches of what it has read are the
# kernel's, and only a read that passes them sees the other machine's
# advance.
netfs_readme_volume "$root/README.md"
readme_folder=$netfs_readme_folder
readme_volume=$netfs_readme_volume
netfs_readme_volume "$root/README.md" plain
for machine in A B; do
  netfs_mount "$machine" "$readme_folder" mount "$readme_folder"
  netfs_mount "$machine" /srv/plain mount -t glusterfs fileserver:/plain /srv/plain
done
echo "netfs: volume $readme_volume by the README's lines on $readme_folder, plain on /srv/plain"

# The board, made through one mount; the brick on the server holds the
# truth that the pointer is read from.
make_board() {
  local folder=$1/node i
  netfs_on A mkdir -p "$folder"
  {
    for ((i = 1; i <= quotes; i++)); do printf 'Quote %d\r\n*\r\n' "$i"; done
  } | netfs_on A tee "$folder/quotes.bbs" >/dev/null
  printf 'Header\r\n3\r\n' | netfs_on A tee "$folder/dix.cfg" >/dev/null
  printf '1\r\n' | netfs_on A tee "$folder/pointer.ndx" >/dev/null
}
# Quote q stands on counted line 2q - 1; past the last one the fallback
# quote is shown and the pointer goes back to 1.
advance() {
  local line=$1 times=$2
  while ((times-- > 0)); do
    if ((line > 2 * quotes - 1)); then line=1; else line=$((line + 2)); fi
  done
  echo "$line"
}
pointer_on_server() { tr -dc '0-9' <"/srv/gluster/$1/node/pointer.ndx"; }

# Harmless signals to every run of the round, for as long as it lasts.
storm() {
  local signals=(CONT WINCH) turn=0
  while :; do
    kill -"${signals[turn % 2]}" "$@" 2>/dev/null || true
    turn=$((turn + 1))
    sleep 0.002
  done
}

state_of() { # process: its state letter, or nothing once it has ended
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ] || echo "${stat%% *}"
}

# One round on a volume: every run started from both machines, watched
# until each has ended or passed its bound. Sets ended_zero and stuck.
round() {
  local folder=$1 machine i pids=() started now pid state
  ended_zero=0
  stuck=0
  for machine in A B; do
    for ((i = 0; i < per_machine; i++)); do
      # Not through a function: the process started is the run itself.
      nsenter --target "${netfs_holder[$machine]}" --net --mount --wdns="$folder/node" \
        setsid "$program" </dev/null >/dev/null 2>>"$work/errors" &
      pids+=($!)
    done
  done
  storm "${pids[@]}" &
  storm_process=$!
  started=$SECONDS
  while :; do
    local alive=0
    for pid in "${pids[@]}"; do
      state=$(state_of "$pid")
      [ -n "$state" ] || continue
      alive=$((alive + 1))
      now=$SECONDS
      if ((now - started > bound_seconds)); then
        stuck=$((stuck + 1))
        echo "run $pid still going after ${bound_seconds}s: state $state in $(cat "/proc/$pid/wchan" 2>/dev/null)"
      fi
    done
    ((alive > 0 && stuck == 0)) || break
    sleep 0.05
  done
  kill "$storm_process"
  wait "$storm_process" 2>/dev/null || true
  storm_process=""
  # Requests no server answers end only when their connection does.
  ((stuck == 0)) || netfs_abort "$folder"
  local status
  for pid in "${pids[@]}"; do
    status=0
    wait "$pid" || status=$?
    ((status == 0)) && ended_zero=$((ended_zero + 1))
    statuses[$status]=$((${statuses[$status]:-0} + 1))
  done
}

cycle() {
  local name=$1 folder=$2 volume=$3 r
  declare -gA statuses=()
  make_board "$folder"
  local lost=0 runs=0 hung=0 started=$SECONDS
  for ((r = 0; r < rounds; r++)); do
    local before after expected
    before=$(pointer_on_server "$volume")
    round "$folder"
    runs=$((runs + 2 * per_machine))
    if ((stuck > 0)); then
      hung=$stuck
      r=$((r + 1))
      break
    fi
    after=$(pointer_on_server "$volume")
    expected=$(advance "$before" "$ended_zero")
    if [ "$after" != "$expected" ]; then
      # How many advances went missing: the pointer is on a cycle of one
      # more than the quotes, longer than a round.
      local moved=0 line=$before
      while [ "$line" != "$after" ] && ((moved <= quotes)); do
        line=$(advance "$line" 1)
        moved=$((moved + 1))
      done
      lost=$((lost + ended_zero - moved))
    fi
  done
  local tally="" status
  for status in "${!statuses[@]}"; do tally+=" status $status: ${statuses[$status]}"; done
  echo "netfs: $name: $runs runs in $r rounds ($((SECONDS - started)) s),$tally; lost $lost advances; $hung runs stuck"
  ((hung == 0)) || fail "$name: $hung runs stuck in the file system past their bound"
  ((lost == 0)) || fail "$name: $lost runs ended 0 without moving the pointer on"
  local other
  for other in "${!statuses[@]}"; do
    [ "$other" = 0 ] || fail "$name: ${statuses[$other]} runs ended with status $other"
  done
}

cycle "the README's settings" "$readme_folder" "$readme_volume"
cycle "the volume's settings alone" /srv/plain plain
if [ -s "$work/errors" ]; then
  echo "what the runs said on standard error:"
  sort "$work/errors" | uniq -c
fi
if ((failures > 0)); then
  echo "netfs: $failures failed"
  exit 1
fi
echo "netfs: every run that ended 0 moved the pointer on once, and none stuck"

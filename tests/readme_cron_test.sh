#!/usr/bin/env bash
# The README's cron lines as cron runs them: after an install into a home's
# ~/.local, each job line runs under /bin/sh with nothing in its
# environment but cron's own PATH and the crontab's PATH= line (pointed at
# that install), and posts a quote; the log line also keeps the shell's
# own error when the board's folder is gone.
# Usage: readme_cron_test.sh BUILD-FOLDER
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
cmake --install "$build" --prefix "$home/.local" >/dev/null
board="$work/board"

# The crontab blocks of the README: their PATH= lines and job lines.
mapfile -t lines < <(sed -n '/^## Scheduling/,/^## /p' "$root/README.md" |
  grep -E '^    (PATH=|[0-9]+ [0-9]+ \* \* \* )' | sed 's/^    //')
[ ${#lines[@]} -ge 4 ] || { echo "no crontab lines found in the README"; exit 1; }

# Cron starts a job in a session of its own, with no terminal: so does this,
# and so no run reaches the terminal of whoever runs the tests.
as_cron() {
  setsid -w env -i HOME="$home" PATH=/usr/bin:/bin "${path_line%%=*}=${path_line#*=}" \
    /bin/sh -c "$1" </dev/null
}

jobs=0
path_line=""
for line in "${lines[@]}"; do
  if [[ $line == PATH=* ]]; then
    path_line=${line/\/usr\/local\/bin/$home/.local/bin}
    continue
  fi
  [ -n "$path_line" ] || { echo "a job line without a PATH= line before it: $line"; exit 1; }
  command=$(echo "$line" | cut -d' ' -f6-)
  command=${command//\/srv\/bbs\/text/$board}
  rm -rf "$board" "$home/dictumbox.log"
  mkdir "$board"
  cp "$root"/examples/board/* "$board"/
  printf '1\r\n' > "$board/pointer.ndx"
  as_cron "$command" >"$work/mail" 2>&1 ||
    { echo "cron line failed: $line"; cat "$work/mail"; exit 1; }
  if [ ! -s "$board/auto.asc" ] || [ "$(tr -d '\r' < "$board/pointer.ndx")" = 1 ]; then
    echo "cron line posted no quote: $line"
    exit 1
  fi
  if [[ $command == *dictumbox.log* ]]; then
    rm -rf "$board"
    as_cron "$command" >/dev/null 2>&1 || true
    grep -q . "$home/dictumbox.log" ||
      { echo "the log line kept nothing of a failed cd: $line"; exit 1; }
  fi
  jobs=$((jobs + 1))
done
echo "README cron lines: $jobs job lines post a quote under cron's PATH"

#!/usr/bin/env bash
# Boards on folders whose shape a file system, not the SysOp, decides: an
# ext4 folder with more than 65,000 subfolders counts its links as 1, as
# every btrfs folder does, and is no removed folder for that (a missing
# quotes.bbs there is 2, not 3); a board in it otherwise runs as any.
# Usage: folder_shapes_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
# shellcheck source=tests/ext4_image.sh
source "$(dirname "$0")/ext4_image.sh"
mount_ext4_image 400M "-N 70000 -O dir_nlink" ""

board="$work/mnt/board"
mkdir "$board"
# A files area beside the board: more subfolders than ext4 counts.
(cd "$board" && seq -f 'area%05g' 65001 | xargs mkdir)
links=$(stat -c %h "$board")
[ "$links" -eq 1 ] || { echo "FAILED: the folder counts $links links, not 1"; exit 1; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# What is missing; the status; the pointer after the run.
for entry in "nothing 0 4" "quotes.bbs 2 1" "dix.cfg 2 1" "pointer.ndx 2 -"; do
  read -r missing status pointer <<<"$entry"
  rm -f "$board/dix.cfg" "$board/quotes.bbs" "$board/pointer.ndx" "$board/auto.asc"
  printf 'Header\r\n3\r\n' > "$board/dix.cfg"
  printf 'A1\r\nA2\r\n*\r\nB1\r\n*\r\n' > "$board/quotes.bbs"
  printf '1\r\n' > "$board/pointer.ndx"
  [ "$missing" = nothing ] || rm "$board/$missing"
  got=0
  (cd "$board" && setsid -w "$program" </dev/null >"$work/run.out" 2>&1) || got=$?
  [ "$got" -eq "$status" ] || fail "$missing missing: status $got, not $status: $(cat "$work/run.out")"
  if [ "$pointer" != - ] && [ "$(cat "$board/pointer.ndx")" != "$pointer"$'\r' ]; then
    fail "$missing missing: the pointer is $(cat "$board/pointer.ndx")"
  fi
done
echo "a folder of one link checked, $failures failed"
[ "$failures" -eq 0 ]

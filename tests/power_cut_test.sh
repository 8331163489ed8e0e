#!/usr/bin/env bash
# A power cut right after a run that returned 0, and one a few seconds
# later: the board lives on a small ext4 image mounted noauto_da_alloc (no
# flush on the run's behalf), and the image is copied while still mounted,
# as a disk stands when the power goes. Each copy, once repaired, must hold
# the new pointer and the whole display file.
# Usage: power_cut_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
# shellcheck source=tests/ext4_image.sh
source "$(dirname "$0")/ext4_image.sh"
mount_ext4_image 32M "" noauto_da_alloc,commit=1

board="$work/mnt/board"
mkdir "$board"
printf 'Header\r\n3\r\n' > "$board/dix.cfg"
printf 'First quote\r\n*\r\nSecond quote, a line long enough to fill more than one block %0100d\r\n*\r\n' 0 \
  > "$board/quotes.bbs"
printf '3\r\n' > "$board/pointer.ndx"
printf 'the display file of an earlier run\r\n' > "$board/auto.asc"
sync

expected_display=$(printf 'Header\r\n  \r\n^3Second quote, a line long enough to fill more than one block %0100d\r\n  \r\n' 0 | od -An -tx1)
failures=0
check() {  # image copy, what it stands for
  e2fsck -fy "$1" >/dev/null 2>&1 || true  # repairs report non-zero
  pointer=$(debugfs -R "cat /board/pointer.ndx" "$1" 2>/dev/null | od -An -tx1)
  display=$(debugfs -R "cat /board/auto.asc" "$1" 2>/dev/null | od -An -tx1)
  if [ "$pointer" != "$(printf '5\r\n' | od -An -tx1)" ]; then
    echo "FAILED: $2: pointer.ndx holds [$pointer]"
    failures=$((failures + 1))
  fi
  if [ "$display" != "$expected_display" ]; then
    echo "FAILED: $2: auto.asc holds [$display]"
    failures=$((failures + 1))
  fi
}

status=0
(cd "$board" && setsid -w "$program" </dev/null >/dev/null) || status=$?
cp "$work/disk.img" "$work/at-once.img"
sleep 3
cp "$work/disk.img" "$work/later.img"
[ "$status" -eq 0 ] || { echo "FAILED: the run ended with status $status"; exit 1; }
check "$work/at-once.img" "a power cut right after the run"
check "$work/later.img" "a power cut three seconds after the run"
echo "power cuts checked, $failures files lost"
[ "$failures" -eq 0 ]

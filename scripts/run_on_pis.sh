#!/usr/bin/env bash
# Runs an ARM program under qemu as each processor of the Raspberry Pis its
# file serves, the oldest first: it must give its version and post a quote
# of the example board on every one (status 132 is an instruction the
# processor lacks).
# Usage: run_on_pis.sh arm64|armhf PROGRAM VERSION WHAT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$1 program=$(realpath "$2") version=$3 what=$4
case $arch in
  # Pi 3 and Zero 2 W, Pi 4, Pi 5.
  arm64) emulator=qemu-aarch64-static libraries=/usr/aarch64-linux-gnu cpus="cortex-a53 cortex-a72 cortex-a76" ;;
  # Pi 1, Zero and Zero W; Pi 2 (the later Pis run it as a Pi 2 would).
  armhf) emulator=qemu-arm-static libraries=/usr/arm-linux-gnueabi cpus="arm1176 cortex-a7" ;;
  *) echo "run_on_pis: no Pi runs $arch" >&2; exit 2 ;;
esac
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
run() { (cd "$board" && setsid -w "$emulator" -cpu "$cpu" -L "$libraries" "$program" "$@" </dev/null); }
for cpu in $cpus; do
  rm -f "$board"/*
  cp "$root"/examples/board/* "$board"/
  status=0
  said=$(run --version) || status=$?
  # The release is the first line; the copyright and licence follow.
  said=${said%%$'\n'*}
  if [ "$status" -ne 0 ] || [ "$said" != "Dictumbox $version" ]; then
    echo "run_on_pis: $what on $cpu: --version gave status $status and '$said'" >&2
    exit 1
  fi
  run >/dev/null || status=$?
  if [ "$status" -ne 0 ] || [ "$(tr -d '\r' < "$board/pointer.ndx")" = 1 ] || [ ! -s "$board/auto.asc" ]; then
    echo "run_on_pis: $what on $cpu: status $status, no quote posted" >&2
    exit 1
  fi
done
echo "$what: posts a quote under $emulator as $cpus"

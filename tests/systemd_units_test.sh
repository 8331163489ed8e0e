#!/usr/bin/env bash
# The example systemd service and timer pass systemd's own check, with the
# service pointed at the program just built.
# Usage: systemd_units_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
command -v systemd-analyze >/dev/null || { echo "skipped: systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/systemd/dictumbox.{service,timer} "$work"/
sed -i "s|^ExecStart=/usr/bin/dictumbox$|ExecStart=$program|" "$work/dictumbox.service"
grep -q "^ExecStart=$program$" "$work/dictumbox.service"
systemd-analyze verify --man=no "$work/dictumbox.service" "$work/dictumbox.timer"
echo "systemd units: verified"

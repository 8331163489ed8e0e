#!/usr/bin/env bash
# The systemd units as an install into a prefix of its own leaves them: each
# names the program installed there, passes systemd's own check (the user
# units as user units), and the system service is rated safe; and the man
# page names the examples where that install put them.
# Usage: systemd_units_test.sh BUILD-FOLDER
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "skipped: systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >/dev/null
units="$prefix/share/dictumbox/examples/systemd"
# Every path under the install's share/ that its man page names is there.
named=0
while read -r path; do
  compgen -G "$path" >/dev/null || { echo "the man page names $path, which the install lacks"; exit 1; }
  named=$((named + 1))
done < <(zcat "$prefix/share/man/man1/dictumbox.1.gz" | grep -o "$prefix/share/[^ ,]*" | sort -u)
[ "$named" -ge 2 ] || { echo "the man page names no example of the install"; exit 1; }
for service in "$units/dictumbox.service" "$units/dictumbox@.service" "$units/user/dictumbox.service"; do
  grep -qxF "ExecStart=\"$prefix/bin/dictumbox\"" "$service" ||
    { echo "$service does not start $prefix/bin/dictumbox"; exit 1; }
done
systemd-analyze verify --man=no "$units/dictumbox.service" "$units/dictumbox.timer"
# A template is verified as one of its instances.
mkdir "$work/instance"
cp "$units/dictumbox@.service" "$work/instance/dictumbox@text.service"
cp "$units/dictumbox@.timer" "$work/instance/dictumbox@text.timer"
systemd-analyze verify --man=no "$work/instance/dictumbox@text.service" "$work/instance/dictumbox@text.timer"
mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify --man=no \
  "$units/user/dictumbox.service" "$units/user/dictumbox.timer"
# The rating runs from 0.0, the safest, to 10.0 (the threshold counts it in
# tenths): a program that writes one folder stays within "SAFE", 2.0.
for service in "$units/dictumbox.service" "$work/instance/dictumbox@text.service"; do
  systemd-analyze security --offline=yes --threshold=20 "$service" >/dev/null ||
    { systemd-analyze security --offline=yes "$service" | tail -1; exit 1; }
done
echo "systemd units: verified for the install prefix, the service rated safe"

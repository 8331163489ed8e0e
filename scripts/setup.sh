#!/usr/bin/env bash
# Installs the Debian packages named on the command line that this machine
# lacks: as root directly, otherwise through sudo where sudo works; where
# neither can, prints exactly what to run as root, and fails.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install -y ${missing[*]}"
as_root() {
  echo "Installing: ${missing[*]}"
  "$@" apt-get update -q &&
    "$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
explain() {
  echo "Dictumbox needs these Debian packages: ${missing[*]}" >&2
  echo "$1 Run this as root, then run this command again:" >&2
  echo "  $install_line" >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root
elif ! command -v sudo >/dev/null 2>&1; then
  explain "There is no sudo here."
elif sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; then
  # At a terminal sudo may ask for the password once; without one it must
  # not ask at all.
  as_root sudo || explain "Installing through sudo failed."
else
  explain "sudo may not install packages for $(id -un)."
fi

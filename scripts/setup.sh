#!/usr/bin/env bash
# Installs the Debian packages of the groups named on the command line (see
# scripts/packages) that this machine lacks: as root directly, otherwise
# through sudo where sudo works; where neither can, prints exactly what to
# run as root, once for the README's two commands as well, and fails. With
# the build group it also checks that CMake and the compiler are new enough:
# after the package lists are fresh, before anything is installed, and
# again after.
set -euo pipefail
list="$(dirname "$0")/packages"

for group in "$@"; do
  grep -q "^$group:" "$list" || { echo "setup.sh: no package group '$group' in $list" >&2; exit 2; }
done

packages_of() {
  local group
  for group in "$@"; do
    sed -n "s/^$group: *//p" "$list"
  done | tr ' ' '\n' | sort -u
}
missing_of() {
  local package
  for package in $(packages_of "$@"); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}

# What the build group brings must also be new enough to build with:
# checked before anything is installed (what is not here yet, by the
# version Debian would install, once the package lists are fresh), and
# again once it is.
new_enough() {
  case " $* " in
    *" build "*) bash "$(dirname "$0")/minimums.sh" ;;
  esac
}

mapfile -t missing < <(missing_of "$@")
if [ ${#missing[@]} -eq 0 ]; then
  new_enough "$@"
  exit 0
fi

# The lists first: on a fresh system (a container's image) they are empty,
# and the check must not refuse or pass on what it cannot know.
refresh() {
  echo "Installing: ${missing[*]}"
  "$@" apt-get update -q
}
install() {
  "$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
explain() {
  # Whoever must ask root asks once: the line covers the demo and the tests
  # too, not only what this command needs.
  local everything
  everything=$(missing_of "$@" build test | sort -u | tr '\n' ' ')
  echo "Dictumbox needs these Debian packages: ${missing[*]}" >&2
  echo "$REASON Run this as root, then run this command again:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${everything% }" >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  refresh
  new_enough "$@"
  install
  new_enough "$@"
elif ! command -v sudo >/dev/null 2>&1; then
  new_enough "$@"
  REASON="There is no sudo here." explain "$@"
elif sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; then
  # At a terminal sudo may ask for the password once; without one it must
  # not ask at all.
  refresh sudo || REASON="Installing through sudo failed." explain "$@"
  new_enough "$@"
  install sudo || REASON="Installing through sudo failed." explain "$@"
  new_enough "$@"
else
  new_enough "$@"
  REASON="sudo may not install packages for $(id -un)." explain "$@"
fi

#!/usr/bin/env bash
# The minimum-version check as a fresh system meets it: apt-cache reads
# package lists of the test's own (empty, as in a container's image before
# its first apt-get update, or filled from a small local repository by
# apt-get update), a dpkg status of its own, and a PATH that holds the
# tools of the case alone. Each case must pass or refuse as its row says,
# and say what it could not learn.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v apt-get >/dev/null || { echo "skipped: apt-get is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
architecture=$(dpkg --print-architecture)

# A system whose only installed package is dpkg 1.21.23: a name taken as
# a pattern matches it.
installed() {
  printf 'Package: dpkg\nStatus: install ok installed\nVersion: 1.21.23\nArchitecture: %s\nDescription: x\n' \
    "$architecture" >"$work/status"
}
# The lists an apt-get update would make from a repository holding these
# "name version" pairs; none at all leaves them empty.
lists() {
  rm -rf "$work/repo" "$work/lists" "$work/cache"
  mkdir -p "$work/repo" "$work/lists/partial" "$work/cache"
  cat >"$work/apt.conf" <<CONF
Dir::Etc::SourceList "$work/sources.list";
Dir::Etc::SourceParts "$work/none";
Dir::State::Lists "$work/lists";
Dir::State::status "$work/status";
Dir::Cache "$work/cache";
Debug::NoLocking "true";
APT::Sandbox::User "$(id -un)";
CONF
  : >"$work/sources.list"
  [ $# -gt 0 ] || return 0
  while [ $# -gt 0 ]; do
    printf 'Package: %s\nVersion: %s\nArchitecture: %s\nDescription: x\n\n' "$1" "$2" "$architecture"
    shift 2
  done >"$work/repo/Packages"
  echo "deb [trusted=yes] file:$work/repo ./" >"$work/sources.list"
  APT_CONFIG="$work/apt.conf" apt-get update -q >"$work/update.log" 2>&1 ||
    { cat "$work/update.log"; echo "apt-get update of the local repository failed"; exit 1; }
}
# The tools the check uses, and those of the case ("cmake 3.18.4" makes a
# cmake that says so).
tools() {
  rm -rf "${work:?}/bin"
  mkdir "$work/bin"
  local tool
  for tool in bash sed sort head tail awk grep dirname apt-cache; do
    ln -s "$(readlink -f "$(command -v "$tool")")" "$work/bin/$tool"
  done
  if [ "${1:-}" = cmake ]; then
    printf '#!/bin/sh\necho "cmake version %s"\n' "$2" >"$work/bin/cmake"
    chmod +x "$work/bin/cmake"
  fi
}
check() {
  status=0
  said=$(APT_CONFIG="$work/apt.conf" PATH="$work/bin" CXX=no-compiler-here \
    bash "$root/scripts/minimums.sh" 2>&1) || status=$?
}

# case | lists (name version ...) | installed tool | status | words said
cases=(
  "empty lists|||0|could not learn which CMake;could not learn which GCC"
  "old cmake in the lists|cmake 3.18.4-2+deb11u1 g++ 4:10.2.1-1||1|CMake would be 3.18.4 (its cmake package), too old"
  "old g++ in the lists|cmake 3.25.1-1 g++ 4:8.3.0-1||1|GCC would be 8.3.0 (its g++ package), too old"
  "both new enough|cmake 3.25.1-1 g++ 4:12.2.0-3||0|"
  "g++ only in the lists|g++ 4:12.2.0-3||0|could not learn which CMake"
  "old cmake installed, no lists||cmake 3.18.4|1|CMake is 3.18.4, too old"
)
failed=0
installed
for row in "${cases[@]}"; do
  IFS='|' read -r name listed tool want words <<<"$row"
  # shellcheck disable=SC2086 # the pairs are words
  lists $listed
  # shellcheck disable=SC2086
  tools $tool
  check
  wrong=""
  [ "$status" = "$want" ] || wrong="status $status, not $want"
  IFS=';' read -ra expected <<<"$words"
  for word in "${expected[@]}"; do
    [[ $said == *"$word"* ]] || wrong="${wrong:+$wrong; }no \"$word\""
  done
  [ -n "$words" ] || [ -z "$said" ] || wrong="${wrong:+$wrong; }said more than nothing"
  [[ $said != *1.21.23* ]] || wrong="${wrong:+$wrong; }took dpkg's version"
  if [ -n "$wrong" ]; then
    echo "minimums: $name: $wrong; it said:"
    echo "$said"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "minimums: each system passed or refused as it should"

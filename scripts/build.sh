#!/usr/bin/env bash
# Configures and builds one CMake preset quietly (extra arguments go to the
# configure step); on a failure it shows the whole log and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$root"
if ! { cmake --preset "$preset" "$@" && cmake --build --preset "$preset"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "build: preset $preset FAILED" >&2
  exit 1
fi

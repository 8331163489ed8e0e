#!/usr/bin/env bash
# Runs clang-tidy's checks (.clang-tidy) over every file the program is
# built from, the POSIX host's and the Windows host's, each with its own
# build's flags; fails on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build test windows tidy
cd "$root"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Configured only: clang-tidy takes each file's flags from the compile
# commands.
for host in default windows; do
  if ! cmake --preset "$host" -B "build/tidy-$host" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
done

mapfile -t sources < <(git ls-files 'streams/*.cc' 'console/*.cc' 'rotation/*.cc' 'check/*.cc' | grep -v '_test\.cc$')
posix=() windows=()
for file in "${sources[@]}"; do
  case $file in
    *-win32.cc) windows+=("$file") ;;
    *) posix+=("$file") ;;
  esac
done

# clang reads the Windows files with mingw-w64's C++ library, and with its
# own compiler headers in place of GCC's.
mingw=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/tidy-windows/CMakeCache.txt)
windows_args=(--extra-arg-before=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
while read -r folder; do
  windows_args+=(--extra-arg-before=-isystem"$folder")
done < <("$mingw" -E -x c++ - -v </dev/null 2>&1 |
           sed -n '/#include <...> search starts here:/,/End of search list./p' |
           sed -n 's/^ //p' | grep '/c++')

findings=$(
  {
    clang-tidy --quiet -p build/tidy-default "${posix[@]}" 2>/dev/null || true
    clang-tidy --quiet -p build/tidy-windows "${windows_args[@]}" "${windows[@]}" 2>/dev/null || true
  } | { grep -E ': (warning|error): ' || true; } | sed "s|^$root/||" | sort -u
)

if [ -n "$findings" ]; then
  while IFS= read -r finding; do
    echo "tidy: $finding" >&2
  done <<<"$findings"
  exit 1
fi
echo "tidy: no finding in ${#sources[@]} files"

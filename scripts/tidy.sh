#!/usr/bin/env bash
# Runs clang-tidy's checks (.clang-tidy) over every C++ file of the tree
# (the program's, the tests' and their helpers', the fuzzers' and the
# benchmarks') and the headers they include, each with the flags of a
# build that compiles it: the Windows host's files with the Windows
# build's, the others with the default build's, and the fuzzers and
# benchmarks, which neither compiles, with a build that has them on.
# Fails on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build test windows tidy
cd "$root"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# clang-tidy takes each file's flags from the compile commands, so a build
# need only be configured. The default and Windows builds are the test and
# windows stages' own folders: configuring one again costs a fraction of a
# second and leaves its cache as it was.
configure() {
  if ! cmake "$@" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}
configure --preset default
configure --preset windows
extras=build/tidy-fuzz-bench
configure --preset bench -B "$extras" -DDICTUMBOX_FUZZERS=ON

mapfile -t sources < <(git ls-files '*.cc')
posix=() windows=() others=()
for file in "${sources[@]}"; do
  case $file in
    *-win32.cc | *_win32_test.cc) windows+=("$file") ;;
    fuzz/* | bench/*) others+=("$file") ;;
    *) posix+=("$file") ;;
  esac
done

# clang reads the Windows files with mingw-w64's C++ library, and with its
# own compiler headers in place of GCC's.
mingw=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/windows/CMakeCache.txt)
windows_args=(--extra-arg-before=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
while read -r folder; do
  windows_args+=(--extra-arg-before=-isystem"$folder")
done < <("$mingw" -E -x c++ - -v </dev/null 2>&1 |
           sed -n '/#include <...> search starts here:/,/End of search list./p' |
           sed -n 's/^ //p' | grep '/c++')

# A warning the build makes an error (CI's builds do) is the build's to
# report, not tidy's. A header is named by its place in the tree, not by
# the link a room's include folder reaches it through.
findings=$(
  {
    clang-tidy --quiet -p build/default --extra-arg=-Wno-error "${posix[@]}" 2>/dev/null || true
    clang-tidy --quiet -p "$extras" --extra-arg=-Wno-error "${others[@]}" 2>/dev/null || true
    clang-tidy --quiet -p build/windows --extra-arg=-Wno-error "${windows_args[@]}" \
      "${windows[@]}" 2>/dev/null || true
  } | { grep -E ': (warning|error): ' || true; } |
    sed -e "s|^$root/||" -e 's|^build/[^/]*/rooms/[^/]*/||' | sort -u
)

if [ -n "$findings" ]; then
  while IFS= read -r finding; do
    echo "tidy: $finding" >&2
  done <<<"$findings"
  exit 1
fi
echo "tidy: no finding in ${#sources[@]} files and the headers they include"

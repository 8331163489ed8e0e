#!/usr/bin/env bash
# Stops with a plain message where this system's CMake or C++ compiler is
# older than the build needs, before CMake fails with an error that names
# something else (an older CMake reads no presets, and then looks for a
# source folder named after the preset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# GCC 9 is the oldest that builds and tests it (with -std=c++2a).
least_gcc=9

# CMake: what CMakeLists.txt asks, or what the presets' version needs.
least_cmake=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
presets=$(sed -n 's/^ *"version": *\([0-9]*\).*/\1/p' "$root/CMakePresets.json" | head -1)
# The CMake release that first reads each version of the presets file.
for_presets=(0 3.19 3.20 3.21 3.23 3.24 3.25 3.27 3.28 3.30 3.31)
least_cmake=$(printf '%s\n' "$least_cmake" "${for_presets[presets]}" | sort -V | tail -1)

older() { [ "$1" != "$2" ] && [ "$(printf '%s\n' "$1" "$2" | sort -V | head -1)" = "$1" ]; }
fail() {
  echo "Dictumbox: $1" >&2
  echo "Building it needs CMake $least_cmake or newer and GCC $least_gcc or newer;" \
    "the README says what serves an older system." >&2
  exit 1
}

# Before they are installed, the version Debian would install here: read
# from the exact package's own entry, since apt-cache takes a name that no
# list holds (g++ on a system whose lists are still empty) as a pattern and
# answers for every installed package it matches. Empty where nothing can
# be learnt yet.
candidate() {
  apt-cache policy "$1" 2>/dev/null | awk -v entry="$1:" '
    $0 == entry { take = 1; next }
    /^[^ ]/ { take = 0 }
    take && $1 == "Candidate:" && $2 != "(none)" { print $2; exit }' |
    sed 's/^[0-9]*://; s/[^0-9.].*//'
}
unlearnt() {
  echo "Dictumbox: could not learn which $1 this system would install: no" \
    "package list names the $2 package yet (apt-get update fills them)." \
    "Its version is checked once it is installed." >&2
}

if command -v cmake >/dev/null 2>&1; then
  cmake_version=$(cmake --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
  older "$cmake_version" "$least_cmake" && fail "this system's CMake is $cmake_version, too old to build it."
else
  cmake_version=$(candidate cmake)
  if [ -z "$cmake_version" ]; then
    unlearnt CMake cmake
  elif older "$cmake_version" "$least_cmake"; then
    fail "this system's CMake would be $cmake_version (its cmake package), too old to build it."
  fi
fi

compiler=${CXX:-c++}
if command -v "$compiler" >/dev/null 2>&1; then
  macros=$("$compiler" -dM -E -x c++ /dev/null 2>/dev/null || true)
  if ! grep -q __clang__ <<<"$macros"; then
    gcc=$(sed -n 's/^#define __GNUC__ //p' <<<"$macros")
    [ -n "$gcc" ] && [ "$gcc" -lt "$least_gcc" ] &&
      fail "this system's compiler is GCC $("$compiler" -dumpfullversion), too old to build it."
  fi
else
  gcc=$(candidate g++)
  if [ -z "$gcc" ]; then
    unlearnt GCC g++
  elif [ "${gcc%%.*}" -lt "$least_gcc" ]; then
    fail "this system's GCC would be $gcc (its g++ package), too old to build it."
  fi
fi
true

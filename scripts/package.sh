#!/usr/bin/env bash
# Builds the Debian package (linked dynamically, as Debian prefers; the
# 32-bit ARM one static, see below) with the build flags Debian's policy
# asks for, checks it with lintian (no error and no warning may remain) and
# that a second packing gives the same bytes.
# With arm64 or armhf it cross-builds that architecture's package and also
# runs the packaged program under qemu; without, it installs the package
# into a minimal system (scripts/minimal_install.sh).
# Usage: package.sh [arm64|armhf]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-}
bash "$root/scripts/setup.sh" build package ${arch:+"$arch"}
cd "$root"
preset=${arch:+$arch-}package
[ -n "$arch" ] && export DEB_HOST_ARCH="$arch"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" 2>/dev/null; }
bash scripts/build.sh "$preset" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"

pack=()
case $arch in
  arm64) triplet=aarch64-linux-gnu ;;
  # The 32-bit package holds a static program built by Debian's armel
  # toolchain: armhf's libraries are ARMv7 code, which the ARMv6 of a Pi 1
  # or Zero cannot run, and a static program takes none of them.
  armhf) triplet=arm-linux-gnueabi ;;
  *) triplet="" ;;
esac
program="build/$preset/dictumbox"
if [ -n "$triplet" ] && "$triplet-readelf" -d "$program" | grep -q '(NEEDED)'; then
  # No library of that architecture is known to dpkg here: the program
  # itself says which libraries it needs (the C library, and GCC's run-time
  # helpers where it takes them), and the newest C library version it calls.
  glibc=$("$triplet-objdump" -T "$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
  depends="libc6 (>= $glibc)"
  for library in $("$triplet-readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $library in
      libc.so.6 | ld-linux*) ;;
      libgcc_s.so.1) depends="$depends, libgcc-s1" ;;
      *) echo "package: no Debian package is known here for $library" >&2; exit 1 ;;
    esac
  done
  pack=(-D "CPACK_DEBIAN_PACKAGE_DEPENDS=$depends")
fi
deb=$(bash scripts/pack.sh "build/$preset" -G DEB "${pack[@]}")
echo "package: $deb"

report=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 || true)
[ -z "$report" ] || echo "$report"
if echo "$report" | grep -qE '^(E|W): '; then
  echo "lintian: errors or warnings above" >&2
  exit 1
fi
echo "lintian: no error and no warning"

# Debian's policy where lintian says nothing: every document over 4 kB is
# compressed (copyright aside), and the licence is in copyright alone.
loose=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $6 ~ /^\.\/usr\/share\/doc\// &&
  (($3 > 4096 && $6 !~ /(\.gz|\/copyright)$/) || $6 ~ /\/(LICEN[CS]E|COPYING)[^\/]*$/) { print $6 }')
if [ -n "$loose" ]; then
  echo "package: documents uncompressed over 4 kB, or a second copy of the licence:" >&2
  echo "$loose" >&2
  exit 1
fi
echo "package: its documents are compressed, its licence only in copyright"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/first.deb"
sleep 1
bash scripts/pack.sh "build/$preset" -G DEB "${pack[@]}" >/dev/null
cmp -s "$work/first.deb" "$deb" || { echo "package: a second packing differs" >&2; exit 1; }
echo "package: a second packing gives the same bytes"

if [ -n "$triplet" ]; then
  # The packaged program itself, on every Pi the package is for.
  dpkg-deb -x "$deb" "$work/root"
  version=$(dpkg-deb -f "$deb" Version)
  bash scripts/run_on_pis.sh "$arch" "$work/root/usr/bin/dictumbox" "${version%-*}" "the $arch package"
fi
[ -n "$arch" ] || bash scripts/minimal_install.sh "$deb"

#!/usr/bin/env bash
# Packs a build folder as a packager whose umask is 077 would: the tarball
# laid out for /usr/local, and the Debian package and a zip where their
# tools are here, must each hold folders 0755, files 0644 and the programs
# 0755 (scripts/pack.sh checks them), and the tarball, unpacked as the
# README's line says into a root of the test's own, must leave the
# system's folders as they were: /usr and /usr/local untouched, and
# Debian's group-writable /usr/local/bin and /usr/local/share (2775, group
# staff) keeping their mode.
# Usage: pack_umask_test.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
command -v cpack >/dev/null || { echo "skipped: cpack is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077

pack() {
  local made
  made=$(bash "$root/scripts/pack.sh" "$build" "$@") ||
    { echo "pack_umask: packing with $* under umask 077 failed"; exit 1; }
  mv "$made" "$work/"
  echo "$work/${made##*/}"
}
tarball=$(pack -G TGZ -D CPACK_SET_DESTDIR=ON -D CPACK_INSTALL_PREFIX=/usr/local \
  -D CPACK_INCLUDE_TOPLEVEL_DIRECTORY=OFF -D CPACK_PACKAGE_FILE_NAME=dictumbox-linux)
# The package and the zip where their tools are here (a fresh system's
# test group lacks them; scripts/package.sh and windows.sh pack them too).
if command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null; then
  pack -G DEB >/dev/null
else
  echo "skipped: the Debian package: no dpkg-shlibdeps or file here"
fi
if command -v zipinfo >/dev/null; then
  pack -G ZIP -D CPACK_PACKAGE_FILE_NAME=dictumbox-zip >/dev/null
else
  echo "skipped: the zip: no zipinfo here to read it"
fi

# The README's unpack, as root does it (in a user namespace of the test's
# own where the test is not root: tar keeps an archive's modes for root
# alone).
line=$(grep -E '^    tar .*-xzf ' "$root/README.md" | head -1 | sed 's/^    //; s/ *#.*//')
[ -n "$line" ] || { echo "pack_umask: no tar line to unpack with in the README"; exit 1; }
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  unshare --map-root-user true 2>/dev/null ||
    { echo "skipped: the unpack takes root or a user namespace, and this machine gives neither"; exit 77; }
  as_root=(unshare --map-root-user)
fi
system="$work/system"
mkdir -p "$system/usr/local/bin" "$system/usr/local/share"
chmod 0755 "$system" "$system/usr" "$system/usr/local"
chmod 2775 "$system/usr/local/bin" "$system/usr/local/share"
touch -d 2001-01-01 "$system/usr" "$system/usr/local"
before=$(stat -c '%a %Y %n' "$system/usr" "$system/usr/local")
unpack=${line/ -C \/ / -C \"\$0\" }
unpack=${unpack/ dictumbox-*.tar.gz/ \"\$1\"}
# shellcheck disable=SC2016 # the inner shell's own
[[ $unpack == *'"$0"'*'"$1"'* ]] ||
  { echo "pack_umask: the README's line names no -C / and tarball: $line"; exit 1; }
"${as_root[@]}" sh -c "umask 077 && $unpack" "$system" "$tarball" ||
  { echo "pack_umask: the README's unpack failed: $line"; exit 1; }

wrong=""
[ "$(stat -c '%a %Y %n' "$system/usr" "$system/usr/local")" = "$before" ] ||
  wrong="/usr or /usr/local changed: $(stat -c '%a %y %n' "$system/usr" "$system/usr/local")"
for folder in bin share; do
  [ "$(stat -c %a "$system/usr/local/$folder")" = 2775 ] ||
    wrong="$wrong; /usr/local/$folder is $(stat -c %a "$system/usr/local/$folder"), not 2775"
done
made=$(cd "$system" && find usr/local -mindepth 1 \
  ! -path usr/local/bin ! -path usr/local/share -printf '%y %m %p\n')
odd=$(awk '($1 == "d" && $2 != 755) || ($1 == "f" && $3 ~ /\/bin\// && $2 != 755) ||
  ($1 == "f" && $3 !~ /\/bin\// && $2 != 644) || ($1 != "d" && $1 != "f")' <<<"$made")
[ -z "$odd" ] || wrong="$wrong; unpacked with the wrong mode: $odd"
# The program unpacked whole: it answers as the one built.
[ "$("$system/usr/local/bin/dictumbox" --version 2>&1 | head -1)" = "$("$build/dictumbox" --version | head -1)" ] ||
  wrong="$wrong; the unpacked program does not answer --version as the built one"
if [ -n "$wrong" ]; then
  echo "pack_umask: ${wrong#; }"
  exit 1
fi
echo "pack_umask: packed under umask 077 with the right modes; the README's unpack keeps the system's folders"

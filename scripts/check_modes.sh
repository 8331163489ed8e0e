#!/usr/bin/env bash
# Checks that every entry of the given tarballs, Debian packages and zips
# has the mode a system needs whatever umask it was packed under: folders
# 0755, files 0644, the programs 0755; and that no tarball holds an entry
# for /usr or /usr/local, which unpacking into / would reset.
# Usage: check_modes.sh ARTIFACT...
set -euo pipefail
bad=0
for artifact in "$@"; do
  case $artifact in
    *.tar.gz) listing=$(tar -tvzf "$artifact" | awk '{ print $1, $NF }') ;;
    *.deb) listing=$(dpkg-deb -c "$artifact" | awk '{ print $1, $NF }') ;;
    *.zip) listing=$(zipinfo "$artifact" | awk '$1 ~ /^[-d]/ { print $1, $NF }') ;;
    *) echo "check_modes: no way to list $artifact" >&2; exit 2 ;;
  esac
  [ -n "$listing" ] || { echo "check_modes: $artifact lists no entry" >&2; exit 1; }
  tarball=0
  [[ $artifact != *.tar.gz ]] || tarball=1
  wrong=$(awk -v tarball="$tarball" '
    { name = $2; sub(/^\.\//, "", name) }
    tarball && (name == "usr/" || name == "usr/local/") { print "an entry for a system folder: " $0; next }
    $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
    name ~ /(^|\/)bin\/[^\/]+$/ || name ~ /\.exe$/ { if ($1 != "-rwxr-xr-x") print; next }
    $1 != "-rw-r--r--" { print }' <<<"$listing")
  if [ -n "$wrong" ]; then
    echo "check_modes: $artifact has entries of the wrong mode:" >&2
    echo "$wrong" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ] || exit 1
echo "check_modes: folders 0755, files 0644, the programs 0755 in $*"

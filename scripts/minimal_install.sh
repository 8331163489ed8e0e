#!/usr/bin/env bash
# Installs the Debian package with apt-get into a minimal system of this
# machine's distribution and release (Debian or Ubuntu) whose dpkg leaves
# out /usr/share/doc (as Docker and cloud images do), then follows the
# README's set-up of a board there: the board must post a quote, and every
# file the README copies must be there.
# The minimal system is made once with debootstrap and kept under build/.
# Usage: minimal_install.sh PACKAGE.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(realpath "$1")
if [ "$(id -u)" -ne 0 ]; then
  echo "minimal_install: skipped: a chroot needs root"
  exit 0
fi
# The host's own distribution and release, from that distribution's own
# archive: a package built on Ubuntu needs Ubuntu's C library.
distribution=$(sed -n 's/^ID=//p' /etc/os-release | tr -d '"')
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
case $distribution in
  debian)
    mirror=http://deb.debian.org/debian
    if [ -z "$release" ] || grep -q sid /etc/debian_version; then release=sid; fi
    ;;
  ubuntu) mirror=http://archive.ubuntu.com/ubuntu ;;
  *)
    echo "minimal_install: skipped: it makes minimal Debian and Ubuntu systems, and this is $distribution"
    exit 0
    ;;
esac
if [ ! -e "/usr/share/debootstrap/scripts/$release" ]; then
  echo "minimal_install: this debootstrap cannot make $distribution $release: install a newer one" >&2
  exit 1
fi
cache="$root/build/minimal-$release"
if [ ! -x "$cache/usr/bin/apt-get" ]; then
  rm -rf "$cache" "$cache.new"
  debootstrap --variant=minbase "$release" "$cache.new" "$mirror" \
    >"$root/build/minimal-$release.log" 2>&1 ||
    { tail "$root/build/minimal-$release.log" >&2; echo "minimal_install: debootstrap failed" >&2; exit 1; }
  mv "$cache.new" "$cache"
fi
system=$(mktemp -d)
trap 'rm -rf "$system"' EXIT
cp -a "$cache/." "$system"
cat >"$system/etc/dpkg/dpkg.cfg.d/excludes" <<'EOF'
path-exclude=/usr/share/doc/*
path-include=/usr/share/doc/*/copyright
EOF
cp "$deb" "$system/tmp/"
in_system() { setsid -w chroot "$system" env -i HOME=/root PATH=/usr/bin:/bin "$@" </dev/null; }
in_system apt-get install -y -q "/tmp/$(basename "$deb")" >"$system/apt.log" 2>&1 ||
  { cat "$system/apt.log" >&2; echo "minimal_install: apt-get could not install the package" >&2; exit 1; }
left=$(cd "$system/usr/share/doc/dictumbox" && find . -type f -printf '%P ')
[ "$left" = "copyright " ] ||
  { echo "minimal_install: /usr/share/doc was not left out: it holds $left" >&2; exit 1; }

# The README's set-up block, for the package's prefix.
setup=$(awk '/^    PREFIX=/ { take = 1 } take && !/^    / { exit } take' "$root/README.md" |
  sed 's/^    //; s/^PREFIX=.*/PREFIX=\/usr/')
[ -n "$setup" ] || { echo "minimal_install: no set-up block found in the README" >&2; exit 1; }
in_system sh -c "$setup" >/dev/null ||
  { echo "minimal_install: the README's set-up failed:" >&2; echo "$setup" >&2; exit 1; }
if [ ! -s "$system/root/board/auto.asc" ] || [ "$(tr -d '\r' < "$system/root/board/pointer.ndx")" = 1 ]; then
  echo "minimal_install: the README's set-up posted no quote" >&2
  exit 1
fi
# The packaged check finds the board it set up clean, and writes nothing.
before=$(cd "$system/root/board" && ls -l --time-style=full-iso)
in_system sh -c 'cd /root/board && dictumbox-check' >/dev/null ||
  { echo "minimal_install: dictumbox-check did not find the set-up board clean" >&2; exit 1; }
[ "$before" = "$(cd "$system/root/board" && ls -l --time-style=full-iso)" ] ||
  { echo "minimal_install: dictumbox-check changed the board" >&2; exit 1; }
# Every file the README copies out of the install.
copied='cp "[$]PREFIX"'
grep -o "$copied/[^ ]*" "$root/README.md" | sed "s/^$copied//" | while read -r files; do
  compgen -G "$system/usr$files" >/dev/null ||
    { echo "minimal_install: the README copies \$PREFIX$files, which the package lacks" >&2; exit 1; }
done
echo "minimal_install: the package, without /usr/share/doc, sets up a board as the README says"

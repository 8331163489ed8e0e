#!/usr/bin/env bash
# Tries the README's two commands as a new user meets them on a fresh
# system: a minimal Debian (debootstrap's minbase, git added) whose package
# lists are empty, as a container's image is before its first apt-get
# update. Debian 12 and 13 must build the demo and pass the tests, as root
# and as a user without sudo (who is told the one line to run as root, and
# runs both commands once root has run it); Debian 11 must be refused with
# the plain "too old" message before anything is installed. Each system is
# made once with debootstrap and kept under build/; every try runs in a
# fresh copy of it, on a clone of this checkout's last commit.
# Usage: fresh_system.sh [bookworm|trixie|bullseye]... (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_system: a chroot needs root"
  exit 1
fi
releases=("$@")
[ ${#releases[@]} -gt 0 ] || releases=(bookworm trixie bullseye)
logs="$root/build/fresh-logs"
mkdir -p "$logs"

system=""
cleanup() { [ -z "$system" ] || rm -rf --one-file-system "$system"; }
trap cleanup EXIT

made() {
  local release=$1 cache="$root/build/fresh-$1"
  if [ ! -x "$cache/usr/bin/git" ]; then
    rm -rf "$cache" "$cache.new"
    debootstrap --variant=minbase --include=git,ca-certificates "$release" "$cache.new" \
      http://deb.debian.org/debian >"$logs/debootstrap-$release.log" 2>&1 ||
      { tail "$logs/debootstrap-$release.log" >&2; echo "fresh_system: debootstrap $release failed" >&2; exit 1; }
    mv "$cache.new" "$cache"
  fi
  echo "$cache"
}

# A fresh copy with empty package lists, a user "sysop" without sudo, and
# this checkout cloned into root's home and the user's.
fresh() {
  cleanup
  system=$(mktemp -d -p "$root/build" fresh-system.XXXXXX)
  cp -a "$(made "$1")/." "$system"
  find "$system/var/lib/apt/lists" -maxdepth 1 -type f -delete
  rm -f "$system"/var/cache/apt/*.bin
  cp /etc/resolv.conf "$system/etc/resolv.conf"
  chroot "$system" useradd --create-home --shell /bin/bash sysop
  git clone --quiet "$root" "$system/root/dictumbox"
  git clone --quiet "$root" "$system/home/sysop/dictumbox"
  chroot "$system" chown -R sysop:sysop /home/sysop/dictumbox
}
# A command in the system, as root or as sysop, with no terminal and the
# environment a login gives: its own proc, devices and temporary folder,
# in a mount namespace that ends with it.
inside() {
  local who=$1 home=/root
  shift
  [ "$who" = root ] || home=/home/$who
  # shellcheck disable=SC2016 # the inner shell expands them
  unshare --mount --fork sh -c '
    system=$1; shift
    mount --make-rprivate /
    mount -t proc proc "$system/proc"
    mount --rbind /dev "$system/dev"
    mount -t tmpfs tmpfs "$system/tmp"
    mount -t tmpfs tmpfs "$system/dev/shm"
    exec setsid -w chroot "$@"' sh "$system" --userspec="$who:$who" "$system" \
    env -i HOME="$home" USER="$who" LOGNAME="$who" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 bash -c "cd ~/dictumbox && $*" </dev/null
}

try() {
  local release=$1 who=$2 log
  log="$logs/$release-$who.log"
  : >"$log"
  echo "fresh_system: $release as $who (log in ${log#"$root"/})"
  fresh "$release"
  if [ "$who" = sysop ]; then
    # Without root the commands install nothing: each says what to run as
    # root, one line for both, and stops.
    local said status=0
    said=$(inside sysop bash scripts/demo.sh 2>&1) || status=$?
    echo "$said" >>"$log"
    local line
    line=$(sed -n 's/^  \(apt-get update && apt-get install .*\)$/\1/p' <<<"$said")
    if [ "$status" -eq 0 ] || [ -z "$line" ]; then
      echo "fresh_system: $release: the demo as a user did not say what to run as root" >&2
      exit 1
    fi
    inside root "$line" >>"$log" 2>&1 ||
      { echo "fresh_system: $release: the line it gave failed as root: $line" >&2; exit 1; }
  fi
  local command
  for command in "bash scripts/demo.sh" "bash scripts/demo.sh" "bash scripts/test.sh"; do
    inside "$who" "CMAKE_BUILD_PARALLEL_LEVEL=8 $command" >>"$log" 2>&1 ||
      { tail -30 "$log" >&2; echo "fresh_system: $release as $who: $command failed" >&2; exit 1; }
  done
  # The second demo showed the quote after the first one's.
  [ "$(grep -c '^Demo board: .*exit status 0' "$log")" -eq 2 ] ||
    { echo "fresh_system: $release as $who: the demo posted no quote twice" >&2; exit 1; }
  echo "fresh_system: $release as $who: the demo and every test pass"
}

# An older system is refused by the check itself, before a package is
# installed: a CMake installed first would be left behind for nothing.
too_old() {
  local release=$1 log="$logs/$1-root.log" status=0
  echo "fresh_system: $release as root (log in ${log#"$root"/})"
  fresh "$release"
  inside root bash scripts/demo.sh >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] || ! grep -q 'too old to build it' "$log"; then
    echo "fresh_system: $release: not refused as too old" >&2
    exit 1
  fi
  # shellcheck disable=SC2016 # dpkg-query's own field
  if chroot "$system" dpkg-query -W -f='${Status}' cmake 2>/dev/null | grep -q 'ok installed'; then
    echo "fresh_system: $release: CMake was installed before the refusal" >&2
    exit 1
  fi
  echo "fresh_system: $release: refused as too old, nothing installed: $(grep -m1 'too old' "$log")"
}

for release in "${releases[@]}"; do
  case $release in
    bullseye) too_old "$release" ;;
    *)
      try "$release" root
      try "$release" sysop
      ;;
  esac
done
echo "fresh_system: ${releases[*]}: every try as it should be"

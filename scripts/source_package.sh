#!/usr/bin/env bash
# Builds the Debian source package of this checkout's last commit with
# Debian's own tools in a clean Debian 13 (a minbase chroot, made once with
# debootstrap and kept under build/, copied afresh for each build): the
# source and the .deb from dpkg-buildpackage, whose .deb lintian must pass
# at its pedantic level as well, a second build must give byte for byte,
# and which must hold the same files with the same modes as the CPack
# package (scripts/package.sh) of the same tree. The packages land in
# build/source-package/.
# Usage: source_package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "source_package: a chroot needs root"
  exit 1
fi
release=trixie
cache="$root/build/fresh-$release"
out="$root/build/source-package"
mkdir -p "$root/build"
if [ ! -x "$cache/usr/bin/git" ]; then
  rm -rf "$cache" "$cache.new"
  debootstrap --variant=minbase --include=git,ca-certificates "$release" "$cache.new" \
    http://deb.debian.org/debian >"$root/build/fresh-$release.log" 2>&1 ||
    { tail "$root/build/fresh-$release.log" >&2; echo "source_package: debootstrap failed" >&2; exit 1; }
  mv "$cache.new" "$cache"
fi
version=$(sed -n '1s/^dictumbox (\(.*\)) .*/\1/p' "$root/debian/changelog")
upstream=${version%-*}
rm -rf "$out"
mkdir -p "$out"
system=""
trap '[ -z "$system" ] || rm -rf --one-file-system "$system"' EXIT

# A clean system; the tree as its release tarball has it (without debian/)
# and the source package's debian/ on top, in /build/dictumbox-VERSION.
fresh() {
  [ -z "$system" ] || rm -rf --one-file-system "$system"
  system=$(mktemp -d -p "$root/build" source-package.XXXXXX)
  cp -a "$cache/." "$system"
  cp /etc/resolv.conf "$system/etc/resolv.conf"
  mkdir -p "$system/build"
  git -C "$root" archive --format=tar.gz --prefix="dictumbox-$upstream/" HEAD -- . ':!debian' \
    >"$system/build/dictumbox_$upstream.orig.tar.gz"
  git -C "$root" archive --format=tar --prefix="dictumbox-$upstream/" HEAD | tar -C "$system/build" -xf -
}
inside() {
  # shellcheck disable=SC2016 # the inner shell expands them
  unshare --mount --fork sh -c '
    system=$1; shift
    mount --make-rprivate /
    mount -t proc proc "$system/proc"
    mount --rbind /dev "$system/dev"
    exec chroot "$system" "$@"' sh "$system" \
    env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    sh -c "cd /build/dictumbox-$upstream && $1" </dev/null >>"$out/build.log" 2>&1 ||
    { tail -40 "$out/build.log" >&2; echo "source_package: failed in the chroot: $1" >&2; exit 1; }
}
build() {
  fresh
  inside "apt-get update -q && apt-get install -y -q --no-install-recommends dpkg-dev lintian && apt-get build-dep -y -q ./"
  inside "dpkg-buildpackage -us -uc"
}

build
deb="dictumbox_${version}_$(dpkg --print-architecture).deb"
cp "$system/build/$deb" "$system"/build/dictumbox_"$version".dsc \
  "$system"/build/dictumbox_"$version".debian.tar.* "$system/build/dictumbox_$upstream.orig.tar.gz" "$out/"
echo "source_package: $out/$deb"

inside "lintian --allow-root --pedantic --tag-display-limit 0 ../$deb > /build/lintian.txt 2>&1 || true"
if [ -s "$system/build/lintian.txt" ]; then
  cat "$system/build/lintian.txt"
  echo "source_package: lintian --pedantic has the tags above for the .deb" >&2
  exit 1
fi
echo "source_package: lintian --pedantic: not a tag"
inside "lintian --allow-root --tag-display-limit 0 ../dictumbox_$version.dsc > /build/lintian.txt 2>&1 || true"
if grep -E '^(E|W): ' "$system/build/lintian.txt"; then
  echo "source_package: lintian has errors or warnings for the source package" >&2
  exit 1
fi
echo "source_package: lintian: no error and no warning for the source package"

# What the CPack package of the same tree holds (its names and modes do not
# depend on the system it is built on).
bash "$root/scripts/setup.sh" build package
bash "$root/scripts/build.sh" package
cpack_deb=$(bash "$root/scripts/pack.sh" "$root/build/package" -G DEB)
# The root's own entry, which dpkg-deb writes and CPack does not, aside.
listing() { dpkg-deb -c "$1" | awk '$NF != "./" { print $1, $NF }' | sort -k2; }
if ! diff <(listing "$cpack_deb") <(listing "$out/$deb") >"$out/contents.diff"; then
  cat "$out/contents.diff"
  echo "source_package: the .deb and the CPack package hold other files or modes" >&2
  exit 1
fi
echo "source_package: the .deb holds what the CPack package holds"

# A second build from a clean system gives the same bytes.
mv "$out/$deb" "$out/first.deb"
build
cmp "$out/first.deb" "$system/build/$deb" ||
  { echo "source_package: a second build differs" >&2; exit 1; }
mv "$out/first.deb" "$out/$deb"
echo "source_package: a second build gives the same bytes"

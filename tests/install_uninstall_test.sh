#!/usr/bin/env bash
# The README's install, scheduling and uninstall blocks, followed as written
# in a root of the test's own where no systemd runs: the system's (an
# install into /usr/local, its units, the template's boards) and a user's
# (an install into ~/.local, the user units). systemctl works on the root's
# unit folders (--root; a user's ~/.config/systemd/user is seen as such a
# root's system folder), and what needs a running systemd (--now, stop,
# daemon-reload, loginctl, journalctl) is left out. After the uninstall the
# root must hold exactly what it held before: no file, unit, wants link or
# folder of the program's.
# Usage: install_uninstall_test.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
command -v systemctl >/dev/null || { echo "skipped: systemctl is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=tests/readme_blocks.sh
source "$root/tests/readme_blocks.sh"

# The block that holds the patterns, as a shell runs it when pasted: line
# after line, a failed line no stop; where each ends up is checked after.
follow() {
  local script
  script=$(readme_block "${@:2}")
  script=$(sed -E "$1" <<<"$script")
  (cd "$work" && env HOME="$home" PREFIX="$prefix" PATH="$prefix/bin:$PATH" sh -c "$script") \
    >>"$work/log" 2>&1 || true
}
# What needs a running systemd, or the real build folder.
offline='s%^cmake --preset release.*%:%
  s%build/release%'"$build"'%g
  s%systemctl( --user)? daemon-reload( && )?%%
  s%systemctl( --user)? stop [^;]*;?%%
  s% --now%%g
  s%^(journalctl|loginctl) .*%:%'
snapshot() { (cd "$1" && find . -printf '%y %m %p\n' | sort); }
enabled() {
  local unit
  for unit in "${@:2}"; do
    [ "$(systemctl --root="$1" is-enabled "$unit" 2>/dev/null)" = enabled ] ||
      { echo "install_uninstall: $unit is not enabled after the scheduling block"; cat "$work/log"; exit 1; }
  done
}
left() {
  local after
  after=$(snapshot "$1")
  if [ "$after" != "$2" ]; then
    echo "install_uninstall: the $3 uninstall left the root other than it was:"
    diff <(echo "$2") <(echo "$after") || true
    cat "$work/log"
    exit 1
  fi
}

# The system: a minimal Debian's /usr/local and /etc/systemd/system.
system="$work/system"
mkdir -p "$system"/usr/local/{bin,etc,games,include,lib,man,sbin,src,share/man} "$system/etc/systemd/system"
home="$work/home-root" prefix="$system/usr/local"
before=$(snapshot "$system")
in_system="$offline"'
  s%/etc/systemd/system%'"$system"'/etc/systemd/system%g
  s%/usr/local%'"$system"'/usr/local%g
  s%^(cmake --install [^#]*--strip)( +#|$)%\1 --prefix '"$system"'/usr/local\2%
  s%systemctl %systemctl --root='"$system"' %g'
follow "$in_system" '^cmake --install build/release --strip( |$)' -- --prefix
[ -x "$prefix/bin/dictumbox" ] || { echo "install_uninstall: the install block installed nothing"; cat "$work/log"; exit 1; }
follow "$in_system" 'examples/systemd/dictumbox\.\* /etc/systemd/system/' 'enable'
follow "$in_system" 'examples/systemd/dictumbox@\.\* /etc/systemd/system/' 'enable'
template=$(readme_block 'examples/systemd/dictumbox@' enable | grep -oE 'dictumbox@[a-z]+\.timer' | head -1)
enabled "$system" dictumbox.timer "$template"
follow "$in_system" 'disable --now dictumbox\.timer' -- --user
left "$system" "$before" system

# A user: a fresh home, the install into ~/.local, the user units.
rm -f "$work/log"
system="$work/user"
home="$system/home/sysop" prefix="$home/.local"
mkdir -p "$home"
before=$(snapshot "$system")
mkdir -p "$work/user-units/etc/systemd"
ln -s "$home/.config/systemd/user" "$work/user-units/etc/systemd/system"
in_home="$offline"'
  s%systemctl --user %systemctl --root='"$work"'/user-units %g'
follow "$in_home" '^cmake --install build/release --strip --prefix ~/\.local'
[ -x "$prefix/bin/dictumbox" ] || { echo "install_uninstall: the user's install block installed nothing"; cat "$work/log"; exit 1; }
follow "$in_home" 'systemctl --user' enable
enabled "$work/user-units" dictumbox.timer
follow "$in_home" 'systemctl --user disable'
left "$system" "$before" "user's"
echo "install_uninstall: after the README's uninstall nothing of the program is left, system-wide or a user's"

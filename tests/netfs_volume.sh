# A GlusterFS file server and two machines that mount its volumes, all in
# namespaces of the caller's own, for the network file system test and its
# benchmark (sourced by both; needs root, FUSE and network namespaces).
#
# The caller's private mount namespace holds the server's state folders,
# an /etc/hosts that names "fileserver" and a /srv of its own; the server
# is a network namespace, each machine one more with a mount namespace of
# its own, joined to the server by a veth pair on a bridge. The addresses
# are in the block set aside for benchmarking networks and exist only in
# these namespaces. Nothing of the machine's own is changed, and
# netfs_down ends every process and mount made here.
# shellcheck shell=bash

netfs_server_address=198.18.0.1
declare -A netfs_holder=()
declare -A netfs_connections=()

# Says why the test cannot run here and exits: 77, or a failure where CI
# runs, whose machine has every right this needs.
netfs_skip() {
  echo "skipped: $*"
  if [ "${CI:-}" = true ]; then
    echo "CI has root, FUSE and network namespaces: a skip there is a failure" >&2
    exit 1
  fi
  exit 77
}

# Re-runs the calling script in a private mount namespace, once it is known
# that this machine can hold the volume; returns only inside it.
netfs_enter() {
  [ "$(id -u)" -eq 0 ] || netfs_skip "serving a volume and mounting it takes root"
  if [ ! -c /dev/fuse ] || ! grep -qw fuse /proc/filesystems; then
    netfs_skip "this kernel offers no FUSE (no /dev/fuse or no fuse file system)"
  fi
  grep -qw fusectl /proc/filesystems ||
    netfs_skip "this kernel has no FUSE control file system to end a hung mount with"
  unshare --net true 2>/dev/null || netfs_skip "this machine allows no network namespace"
  local tool
  for tool in glusterd gluster glusterfs mount.glusterfs nsenter; do
    command -v "$tool" >/dev/null ||
      netfs_skip "$tool is not installed (bash scripts/setup.sh netfs)"
  done
  if [ -z "${NETFS_PRIVATE:-}" ]; then
    NETFS_PRIVATE=1 exec unshare --mount --propagation private bash "$0" "$@"
  fi
}

# A command on a machine (A or B, or S for the server's network alone).
netfs_on() {
  local machine=$1
  shift
  if [ "$machine" = S ]; then
    nsenter --target "${netfs_holder[S]}" --net "$@"
  else
    nsenter --target "${netfs_holder[$machine]}" --net --mount "$@"
  fi
}

# A holder process that keeps a namespace alive for as long as the test.
netfs_hold() {
  local name=$1
  shift
  unshare "$@" sleep infinity </dev/null >/dev/null 2>&1 &
  netfs_holder[$name]=$!
  for _ in $(seq 100); do
    [ "$(readlink "/proc/${netfs_holder[$name]}/ns/net")" != "$(readlink /proc/self/ns/net)" ] &&
      return 0
    sleep 0.01
  done
  echo "netfs: the namespace of $name did not come up" >&2
  return 1
}

# Everything the server needs, then the two machines. Work is the caller's
# scratch folder.
netfs_up() {
  netfs_work=$1
  mkdir -p "$netfs_work"/{state,log,run,srv,hosts}
  mount --make-rprivate /
  mount -t tmpfs netfs-state "$netfs_work/state"
  cp -a /var/lib/glusterd/. "$netfs_work/state/"
  mount --bind "$netfs_work/state" /var/lib/glusterd
  mount --bind "$netfs_work/log" /var/log/glusterfs
  # The server's sockets and process files, /run/gluster among them.
  mount -t tmpfs netfs-run /run
  mkdir -p /run/gluster
  mount --bind "$netfs_work/srv" /srv
  # The bricks on a file system of their own, as a server's would be.
  mkdir -p /srv/gluster /srv/bbs /srv/plain
  mount -t tmpfs netfs-bricks /srv/gluster
  printf '127.0.0.1 localhost\n%s fileserver\n' "$netfs_server_address" >"$netfs_work/hosts/hosts"
  mount --bind "$netfs_work/hosts/hosts" /etc/hosts
  : >"$netfs_work/hosts/fstab"
  mount --bind "$netfs_work/hosts/fstab" /etc/fstab
  mountpoint -q /sys/fs/fuse/connections || mount -t fusectl netfs-fusectl /sys/fs/fuse/connections

  netfs_hold S --net
  netfs_on S ip link set lo up
  netfs_on S ip link add bridge type bridge
  netfs_on S ip addr add "$netfs_server_address/24" dev bridge
  netfs_on S ip link set bridge up
  local machine number=2
  for machine in A B; do
    netfs_hold "$machine" --net --mount --propagation private
    netfs_on S ip link add "to-$machine" type veth peer name eth0 netns "${netfs_holder[$machine]}"
    netfs_on S ip link set "to-$machine" master bridge up
    netfs_on "$machine" ip link set lo up
    netfs_on "$machine" ip addr add "198.18.0.$number/24" dev eth0
    netfs_on "$machine" ip link set eth0 up
    number=$((number + 1))
  done
  netfs_on S glusterd --pid-file="$netfs_work/glusterd.pid" --log-file="$netfs_work/log/glusterd.log"
  for _ in $(seq 100); do
    netfs_on S gluster --mode=script volume list >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "netfs: glusterd did not answer" >&2
  return 1
}

# A gluster command as the server's administrator types it.
netfs_gluster() { netfs_on S bash -c "$1" </dev/null; }

# The README's section on several machines, as a SysOp would paste it: its
# gluster lines run on the server, its fstab line in /etc/fstab. Sets
# netfs_readme_volume and netfs_readme_folder, where the line mounts it.
# With a second name, the same lines make a volume of that name instead,
# and the fstab is left alone.
netfs_readme_volume() {
  local section lines line fstab_line volume
  section=$(sed -n '/^## A board shared by several machines/,/^## /p' "$1")
  mapfile -t lines < <(grep -E '^ *gluster volume ' <<<"$section" | sed 's/^ *//')
  fstab_line=$(grep -E '^ *fileserver:/[^ ]+ +/[^ ]+ +glusterfs ' <<<"$section" | sed 's/^ *//' | head -n 1)
  if [ ${#lines[@]} -lt 3 ] || [ -z "$fstab_line" ]; then
    echo "netfs: no gluster lines or no fstab line in the README's section" >&2
    return 1
  fi
  volume=$(awk '{ print $1 }' <<<"$fstab_line")
  volume=${volume#fileserver:/}
  for line in "${lines[@]}"; do
    [ -z "${2:-}" ] || line=${line//$volume/$2}
    netfs_gluster "$line" >/dev/null || { echo "netfs: the README's line failed: $line" >&2; return 1; }
  done
  [ -z "${2:-}" ] || return 0
  echo "$fstab_line" >/etc/fstab
  # shellcheck disable=SC2034 # the callers' to read
  netfs_readme_volume=$volume
  # shellcheck disable=SC2034
  read -r _ netfs_readme_folder _ <<<"$fstab_line"
}

# Mounts on a machine, with the mount command given, then notes the mount's
# FUSE connection so that a hang can be ended.
netfs_mount() {
  local machine=$1 folder=$2
  shift 2
  netfs_on "$machine" "$@"
  netfs_on "$machine" mountpoint -q "$folder"
  netfs_connections[$machine:$folder]=$(netfs_on "$machine" stat -c %d "$folder")
}

# Ends the FUSE connections of the mounts on a folder (every mount without
# one): every request waiting on them fails at once, so a process stuck in
# one can end.
netfs_abort() {
  local key connection
  for key in "${!netfs_connections[@]}"; do
    [ -z "${1:-}" ] || [ "${key#*:}" = "$1" ] || continue
    connection=${netfs_connections[$key]}
    [ -e "/sys/fs/fuse/connections/$connection/abort" ] &&
      echo 1 >"/sys/fs/fuse/connections/$connection/abort"
  done
  return 0
}

# The processes in the namespaces made here: all of them were started here.
netfs_own_processes() {
  local ours=() name process
  for name in "${!netfs_holder[@]}"; do ours+=("$(readlink "/proc/${netfs_holder[$name]}/ns/net")"); done
  for process in /proc/[0-9]*; do
    local namespace
    namespace=$(readlink "$process/ns/net" 2>/dev/null) || continue
    for name in "${ours[@]}"; do
      [ "$namespace" = "$name" ] && echo "${process#/proc/}"
    done
  done
}

netfs_down() {
  local key
  if [ ${#netfs_holder[@]} -gt 0 ]; then
    for key in "${!netfs_connections[@]}"; do
      netfs_on "${key%%:*}" umount "${key#*:}" 2>/dev/null || netfs_abort ""
    done
    netfs_abort ""
    for key in "${!netfs_connections[@]}"; do
      netfs_on "${key%%:*}" umount -l "${key#*:}" 2>/dev/null || true
    done
    local processes
    mapfile -t processes < <(netfs_own_processes)
    [ ${#processes[@]} -eq 0 ] || kill -KILL "${processes[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    local folder
    for folder in /sys/fs/fuse/connections /etc/fstab /etc/hosts /srv/gluster /srv /run \
      /var/log/glusterfs /var/lib/glusterd "$netfs_work/state"; do
      umount -l "$folder" 2>/dev/null || true
    done
  fi
  netfs_holder=()
  netfs_connections=()
}

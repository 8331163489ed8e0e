# An ext4 image of a test's own, mounted for the tests that source it.
# shellcheck shell=bash
# It stands on a loop device under a scratch folder and is taken down
# with it at the end, for tests that need a file system of a shape the
# machine's own may not have.
# Usage: mount_ext4_image SIZE "MKFS OPTIONS" "MOUNT OPTIONS" (sets $work,
# with the image mounted on $work/mnt); skips the test (77) where root, a
# tool, a loop device or the mount is missing.
mount_ext4_image() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: mounting an image takes root"; exit 77; }
  local tool
  for tool in losetup mkfs.ext4 e2fsck debugfs; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  device=""
  trap unmount_ext4_image EXIT
  truncate -s "$1" "$work/disk.img"
  # The options are words for mkfs and mount to take apart.
  # shellcheck disable=SC2086
  mkfs.ext4 -q -F $2 "$work/disk.img"
  device=$(losetup -f --show "$work/disk.img" 2>/dev/null) || { echo "skipped: no loop device"; exit 77; }
  mkdir "$work/mnt"
  mount ${3:+-o "$3"} "$device" "$work/mnt" || { echo "skipped: cannot mount"; exit 77; }
}

unmount_ext4_image() {
  mountpoint -q "$work/mnt" && umount "$work/mnt"
  [ -n "$device" ] && losetup -d "$device"
  rm -rf "$work"
}

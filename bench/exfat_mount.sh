# Sourced by the exFAT benchmark image scripts. mount_exfat IMAGE mounts the
# image through exfat-fuse on a loop device at $mnt; it is unmounted and the
# loop device freed when the script exits. Needs root and /dev/fuse.
mount_exfat() {
  loop=$(losetup -f --show "$1")
  mnt=$(mktemp -d)
  trap 'if mountpoint -q "$mnt"; then umount "$mnt"; fi; losetup -d "$loop" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true' EXIT
  mount.exfat-fuse "$loop" "$mnt" >/dev/null
}

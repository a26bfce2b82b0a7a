#!/bin/sh
# Makes this machine run binaries of another architecture through qemu's
# user-mode emulation: binfmt_misc mounted, and the qemu entry of each
# architecture given (Debian's names: arm64, ppc64el, s390x) enabled. The
# entries are registered with the F flag, so the emulator is found inside a
# chroot too. Needs root.
set -eu
here=$(dirname "$0")
"$here/../install-deps.sh" qemu-user-static=cmd:qemu-aarch64-static \
  binfmt-support=cmd:update-binfmts
# One at a time: runs side by side would otherwise both mount binfmt_misc.
exec 7>/var/lock/calvorn-binfmt.lock
flock 7
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
for arch in "$@"; do
  case $arch in
    arm64) entry=qemu-aarch64 ;;
    ppc64el) entry=qemu-ppc64le ;;
    s390x) entry=qemu-s390x ;;
    *) echo "binfmt.sh: no emulator known for $arch" >&2; exit 1 ;;
  esac
  [ -e "$binfmt/$entry" ] || update-binfmts --enable "$entry" >/dev/null
  if ! grep -q '^enabled' "$binfmt/$entry"; then
    echo "binfmt.sh: could not enable $entry" >&2
    exit 1
  fi
done

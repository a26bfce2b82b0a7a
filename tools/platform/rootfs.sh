#!/bin/sh
# Makes (once) and prints the path of a Debian root file system of one
# architecture, with the packages given, for running the suite on another
# platform. Each is kept in a cache outside the clone, keyed by suite,
# architecture and package list, so later runs reuse it; a lock lets several
# runs ask for the same one at once, and an interrupted build never leaves a
# half-made tree behind under the final name.
# Usage: tools/platform/rootfs.sh SUITE ARCH PACKAGE[,PACKAGE...]
# The packages come from the Debian archive this machine's apt already uses.
set -eu
suite=$1
arch=$2
packages=$3
cache=${CALVORN_CACHE:-/var/cache/calvorn}

if [ "$(id -u)" -ne 0 ]; then
  echo "rootfs.sh: making a $arch root file system needs root (mmdebstrap --mode=root)" >&2
  exit 1
fi
here=$(dirname "$0")
# arch-test lets mmdebstrap check that a foreign architecture really runs here.
"$here/../install-deps.sh" mmdebstrap=cmd:mmdebstrap arch-test=cmd:arch-test >&2

key=$(printf '%s %s %s' "$suite" "$arch" "$packages" | sha256sum | cut -c1-12)
root=$cache/rootfs/$suite-$arch-$key
mkdir -p "$cache/rootfs"

exec 9>"$root.lock"
flock 9
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

# Removes a tree that may be left over from an interrupted build. mmdebstrap
# mounts /proc, /sys and parts of /dev inside the tree while it works, and a
# build that was killed can leave them there: unmount them first, and never
# let rm cross into another file system (the machine's /dev/shm among them).
discard() {
  for tree in "$@"; do
    [ -e "$tree" ] || continue
    awk -v p="$tree/" 'index($2, p) == 1 { print $2 }' /proc/mounts | sort -r |
      while read -r mounted; do umount -l "$mounted"; done
    rm -rf --one-file-system "$tree"
  done
}

mirror=$("$here/apt-mirror.sh")
log=$root.log
discard "$root" "$root.partial"
echo "Making the $suite $arch root file system (about 1 to 8 minutes; log: $log)" >&2
started=$(date +%s)
if ! mmdebstrap --mode=root --variant=minbase --architectures="$arch" \
  --include="$packages" "$suite" "$root.partial" "$mirror" >"$log" 2>&1; then
  tail -30 "$log" >&2
  discard "$root.partial"
  exit 1
fi
touch "$root.partial/.complete"
mv "$root.partial" "$root"
echo "Made $root in $(($(date +%s) - started)) s" >&2
echo "$root"

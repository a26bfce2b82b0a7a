#!/bin/sh
# The suite on another platform, under qemu's user-mode emulation: a Debian
# bookworm root file system of that architecture (made once and cached), the
# package built there with the platform's default compiler and R's default
# flags (on arm64 with clang too), checked for fused multiply-add, and the
# whole suite run against each build. These are the platforms where gcc
# fuses a*b+c by default (all three have FMA units); s390x is big-endian too.
# --compiler takes one of the platform's builds alone (CI runs each as a step
# of its own, side by side).
# Usage: tools/platform/run.sh [--rootfs-only] [--compiler gcc|clang] ARCH [COUNTS_FILE]
set -eu
rootfs_only=false
only=""
while :; do
  case ${1:-} in
    --rootfs-only) rootfs_only=true; shift ;;
    --compiler) only=$2; shift 2 ;;
    *) break ;;
  esac
done
arch=$1
counts=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

case $arch in
  arm64)
    packages=r-base-dev,r-cran-testthat,clang
    compilers="gcc clang"
    fused='^(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)$' ;;
  ppc64el)
    packages=r-base-dev,r-cran-testthat
    compilers=gcc
    fused='^(fn?m(add|sub)s?\.?|x[sv]n?m(add|sub)[a-z]*)$' ;;
  s390x)
    packages=r-base-dev,r-cran-testthat
    compilers=gcc
    fused='^(ma[de]br?|ms[de]br?|[vw]fn?m[as](db|sb|xb)?)$' ;;
  *)
    echo "run.sh: unknown platform $arch (arm64, ppc64el or s390x)" >&2
    exit 1 ;;
esac

fail() {
  echo "$*" >&2
  [ -n "$counts" ] && echo "0 1" >>"$counts"
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  fail "platform-$arch needs root: it makes a root file system with mmdebstrap and chroots into it"
fi
"$here/binfmt.sh" "$arch" || fail "cannot run $arch binaries here"
root=$("$here/rootfs.sh" bookworm "$arch" "$packages") || fail "no $arch root file system"
$rootfs_only && exit 0
if [ -n "$only" ]; then
  case " $compilers " in
    *" $only "*) compilers=$only ;;
    *) fail "run.sh: $arch is built with $compilers here, not $only" ;;
  esac
fi

# A fresh copy of the package's sources, so no object file is ever reused.
# A fresh directory of its own, so runs at the same time never meet.
work=$(mktemp -d "$root/calvorn.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$here/copy-sources.sh" "$work"

status=0
for compiler in $compilers; do
  echo "--- $arch, $compiler"
  "$here/in-root.sh" "$root" sh "/${work##*/}/inside.sh" "$compiler" "$fused" || status=1
done
if [ -n "$counts" ] && [ -f "$work/counts" ]; then cat "$work/counts" >>"$counts"; fi
[ -f "$work/counts" ] || fail "no check ran on $arch"
exit $status

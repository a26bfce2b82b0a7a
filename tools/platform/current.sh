#!/bin/sh
# Today's R and compilers: a Debian trixie amd64 root file system (R 4.5,
# gcc 14, clang 19; made once and cached, natively, no emulation), in which
# R CMD check --as-cran runs and the suite runs against a clang build.
# Usage: tools/platform/current.sh [COUNTS_FILE]
set -eu
counts=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "$*" >&2
  [ -n "$counts" ] && echo "0 1" >>"$counts"
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "check-current needs root: it makes a root file system with mmdebstrap"
[ "$(dpkg --print-architecture)" = amd64 ] || fail "check-current runs on amd64 machines"
# pandoc lets check read README.md and NEWS.md, and V8 render the help pages'
# math; qpdf, tidy and TeX are what make check installs on this machine too,
# and knitr, rmarkdown and psychotools what the vignette is built with.
packages=r-base-dev,r-cran-testthat,r-cran-v8,clang,pandoc,qpdf,tidy,texlive-latex-base
packages=$packages,texlive-latex-recommended,texlive-fonts-recommended
packages=$packages,r-cran-knitr,r-cran-rmarkdown,r-cran-psychotools,r-cran-rmpfr
root=$("$here/rootfs.sh" trixie amd64 "$packages") || fail "no trixie root file system"
# A fresh directory of its own, so runs at the same time never meet.
work=$(mktemp -d "$root/calvorn.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$here/copy-sources.sh" "$work"
status=0
"$here/in-root.sh" "$root" sh "/${work##*/}/current-inside.sh" || status=1
[ -f "$work/counts" ] || fail "no check ran on trixie"
[ -n "$counts" ] && cat "$work/counts" >>"$counts"
exit $status

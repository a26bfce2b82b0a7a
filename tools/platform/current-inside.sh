#!/bin/sh
# Runs inside the root file system of the current Debian release, from the
# copy of the package beside this script: R CMD check --as-cran as CRAN runs it
# (with today's R and gcc), then the whole suite against a clang build. Each
# appends "passed failed" to counts in its directory.
set -u
work=$(cd "$(dirname "$0")" && pwd)
. "$work/inside-lib.sh"
echo "$(R --version | head -1); $(g++ --version | head -1); $(clang++ --version | head -1)"

mkdir -p "$work/check" && cd "$work/check"
version=$(sed -n 's/^Version: *//p' "$work/pkg/DESCRIPTION")
if R CMD build "$work/pkg" >build.log 2>&1; then
  _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=false R_RD4PDF=times,hyper \
    R CMD check --as-cran "calvorn_$version.tar.gz" >check.out 2>&1
  grep -E '\.\.\. (NOTE|WARNING|ERROR)|^Status' check.out
  sh "$work/check-status.sh" calvorn.Rcheck/00check.log
  count "R CMD check --as-cran" $?
else
  cat build.log
  count "R CMD build" 1
fi

install_with clang || exit 1
cd "$work/pkg"
Rscript "$work/run-tests.R" "$work/lib-clang" "$counts"

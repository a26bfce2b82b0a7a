#!/bin/sh
# Copies the package's tree (without git's data, builds and installed
# libraries) to DEST/pkg, and the scripts that run inside a root file system
# to DEST, so a build there starts from sources alone.
# Usage: tools/platform/copy-sources.sh DEST
set -eu
dest=$1
cd "$(dirname "$0")/../.."
rm -rf "$dest"
mkdir -p "$dest/pkg"
tar -c --exclude=./.git --exclude=./build --exclude=./.lib --exclude='*.o' --exclude='*.so' \
  --exclude='*.Rcheck' --exclude='calvorn_*.tar.gz' . | tar -x -C "$dest/pkg"
# of build/, only the vignette index, so that the install there indexes the
# vignette without knitr
mkdir -p "$dest/pkg/build" && cp build/vignette.rds "$dest/pkg/build/"
cp tools/run-tests.R tools/check-status.sh tools/platform/inside.sh \
  tools/platform/current-inside.sh tools/platform/inside-lib.sh "$dest/"

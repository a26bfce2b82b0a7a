#!/bin/sh
# Installs a fresh build of the package, made with the user Makevars file
# given, into build/NAME/lib. The sources are copied first, so no object file
# of another build is ever reused.
# Usage: tools/install-flavour.sh NAME MAKEVARS_FILE
set -eu
name=$1
makevars=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
root=build/$name
rm -rf "$root"
mkdir -p "$root/lib" "$root/src/calvorn"
cp -R DESCRIPTION NAMESPACE R src man demo inst tests vignettes "$root/src/calvorn/"
mkdir -p "$root/src/calvorn/build" && cp build/vignette.rds "$root/src/calvorn/build/"
rm -f "$root"/src/calvorn/src/*.o "$root"/src/calvorn/src/*/*.o "$root"/src/calvorn/src/*.so
R_MAKEVARS_USER=$makevars R CMD INSTALL --no-test-load -l "$root/lib" \
  "$root/src/calvorn" >"$root/install.log" 2>&1 || {
  cat "$root/install.log"
  exit 1
}
grep -E '^(g\+\+|clang\+\+)' "$root/install.log" | head -1

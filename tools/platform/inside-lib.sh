# Sourced by the scripts that run inside a root file system (inside.sh,
# current-inside.sh), with $work set to their directory: each check's
# outcome, and a build of the package with a chosen compiler.

counts=$work/counts

# NAME STATUS: appends one check's outcome, "passed failed", to $counts.
count() {
  if [ "$2" -eq 0 ]; then echo "1 0" >>"$counts"; else
    echo "0 1" >>"$counts"
    echo "FAILED: $1" >&2
  fi
}

# COMPILER: writes the user Makevars for a build with gcc (R's own settings,
# an empty file) or clang (R's flags, the compiler swapped), prints its path.
makevars_for() {
  makevars=$work/makevars-$1
  if [ "$1" = clang ]; then
    printf 'CXX = clang++\nCXX11 = clang++\nCXX14 = clang++\nCXX17 = clang++\n' >"$makevars"
  else
    : >"$makevars"
  fi
  echo "$makevars"
}

# COMPILER: installs a fresh build of $work/pkg into $work/lib-COMPILER and
# prints its first compile line; on failure shows the log and counts it.
install_with() {
  lib=$work/lib-$1
  rm -rf "$lib" && mkdir -p "$lib"
  if ! R_MAKEVARS_USER=$(makevars_for "$1") R CMD INSTALL --preclean --clean -l "$lib" \
    "$work/pkg" >"$lib.log" 2>&1; then
    cat "$lib.log"
    count "$1 install" 1
    return 1
  fi
  grep -E '^(g\+\+|clang\+\+)' "$lib.log" | head -1
}

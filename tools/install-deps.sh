#!/bin/sh
# Makes sure what a make target needs is installed, using Debian's packages.
# Arguments: Debian package names, each optionally as NAME=PROBE where PROBE
# is "R:pkg" (an R package R can load) or "cmd:name" (a command on PATH) or
# "file:path"; a package whose probe succeeds is taken as present even when it
# came from elsewhere (install.packages(), a source build of R).
# As root the missing ones are installed with apt-get; otherwise the script
# says what to run and fails.
set -eu

# Prints the Debian names of the packages given whose probe fails.
missing_of() {
  missing=""
  for spec in "$@"; do
    pkg=${spec%%=*}
    probe=${spec#*=}
    [ "$probe" = "$spec" ] && probe=""
    case "$probe" in
      R:*) command -v Rscript >/dev/null 2>&1 &&
             Rscript -e "quit(status = !requireNamespace('${probe#R:}', quietly = TRUE))" \
               >/dev/null 2>&1 && continue ;;
      cmd:*) command -v "${probe#cmd:}" >/dev/null 2>&1 && continue ;;
      file:*) [ -e "${probe#file:}" ] && continue ;;
      *) dpkg -s "$pkg" >/dev/null 2>&1 && continue ;;
    esac
    missing="$missing $pkg"
  done
  echo "$missing"
}

missing=$(missing_of "$@")
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing:$missing" >&2
  echo "Install them with:  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing:$missing, and there is no apt-get here to install them." >&2
  exit 1
fi
# Targets run side by side (make platforms makes its root file systems in
# parallel) would otherwise meet at apt's own lock and fail there: one
# installs at a time, and each looks again at what is missing once it is its
# turn, since the one before may have installed it.
exec 8>/var/lock/calvorn-install-deps.lock
flock 8
missing=$(missing_of "$@")
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null

#!/bin/sh
# Makes sure what a make target needs is installed, using Debian's packages.
# Arguments: Debian package names, each optionally as NAME=PROBE where PROBE
# is "R:pkg" (an R package R can load) or "cmd:name" (a command on PATH) or
# "file:path"; a package whose probe succeeds is taken as present even when it
# came from elsewhere (install.packages(), a source build of R).
# As root the missing ones are installed with apt-get; otherwise the script
# says what to run and fails.
set -eu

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
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null

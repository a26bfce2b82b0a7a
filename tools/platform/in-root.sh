#!/bin/sh
# Runs a command inside a root file system, as a user's machine of that
# platform would: /proc mounted in a private mount namespace (so nothing stays
# mounted when it ends), a clean environment and a UTF-8 locale (glibc's
# built-in C.UTF-8), so R starts without locale warnings.
# Usage: tools/platform/in-root.sh ROOT COMMAND [ARG...]
set -eu
root=$1
shift
exec unshare --mount --propagation private sh -c '
  root=$1; shift
  mount -t proc proc "$root/proc"
  exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 NOT_CRAN=true TMPDIR=/tmp "$@"' sh "$root" "$@"

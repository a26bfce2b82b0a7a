#!/bin/sh
# Follows the README's R route as a new user would, on an account of its own
# (a fresh, empty home): the shell block after "The R user's way" run in a
# copy of the sources, then the R block after it, which must load the
# package and find its vignette. The blocks are read from the README itself,
# so that what it says is what is checked.
set -eu
here=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/pkg"
git ls-files -z | xargs -0 cp --parents -t "$work/pkg"
# The first fenced block of each kind after the route's line.
block() {
  awk -v kind="$1" '/The R user.s way/ { found = 1 }
    found && !inside && $0 == "```" kind { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }' "$here/README.md"
}
block sh >"$work/route.sh"
block r >"$work/route.R"
[ -s "$work/route.sh" ] && [ -s "$work/route.R" ] || { echo "the README has no R route to follow"; exit 1; }
echo "the README's R route, in a fresh home:"
sed 's/^/  /' "$work/route.sh" "$work/route.R"
# No site library either: a new user's R has its base packages alone (no
# knitr, which would index the vignette anew), and so does this route.
mkdir -p "$work/site-library"
export R_LIBS_SITE="$work/site-library" R_LIBS_USER=
(cd "$work/pkg" && HOME="$work/home" sh -e "$work/route.sh" >"$work/install.log" 2>&1) ||
  { cat "$work/install.log"; echo "the README's install commands failed"; exit 1; }
HOME="$work/home" Rscript --vanilla -e "
  exprs <- parse('$work/route.R')
  for (e in exprs) value <- eval(e, globalenv())
  stopifnot('the package is loaded from ~/R/library' =
              startsWith(normalizePath(find.package('calvorn')), normalizePath('$work/home')),
            'vignette(\"calvorn\") is found' = inherits(value, 'vignette'))
  cat('loaded from', find.package('calvorn'), 'and found', value\$Topic, '\n')"

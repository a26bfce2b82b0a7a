# Builds the package's site into build/site (see _pkgdown.yml) against the
# calvorn installed in the library given as the first argument, offline:
# pkgdown asks no server about packages, and the examples and the vignette
# run against that installed copy.
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(normalizePath(args[[1]]), .libPaths()))
options(pkgdown.internet = FALSE)
pkgdown::build_site(".", install = FALSE, new_process = FALSE, devel = FALSE, preview = FALSE)

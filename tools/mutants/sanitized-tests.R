# The suite's files given, against the package in the library given (the
# sanitized build, with the sanitizers' runtime preloaded into R), every test
# to its end whatever it finds: here only a sanitizer's report or a crash
# tells a mutant, since the plain stage heard what the tests say of values.
# Exits 0 when the files ran to their end.
# Usage: Rscript sanitized-tests.R LIB FILE...   (FILE as testthat's filter)
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(normalizePath(args[[1]]), .libPaths()))
Sys.setenv(NOT_CRAN = "true")
for (file in args[-1]) {
  testthat::test_dir("tests/testthat", filter = paste0("^", file, "$"), package = "calvorn",
                     load_package = "installed", reporter = testthat::SilentReporter$new(),
                     stop_on_failure = FALSE, stop_on_warning = FALSE)
}
quit(save = "no", status = 0)

# Runs the test suite against the calvorn installed in the library given as
# the first argument, and ends with the line "N passed, N failed" (failed
# expectations plus errors). The exit status is
# non-zero on any failure. A second argument names a file to which the two
# counts are appended, for a caller that adds up several runs.
args <- commandArgs(trailingOnly = TRUE)
lib <- normalizePath(args[[1]])
counts_file <- if (length(args) >= 2) args[[2]] else ""
.libPaths(c(lib, .libPaths()))
Sys.setenv(NOT_CRAN = "true")

results <- testthat::test_dir(
  "tests/testthat",
  package = "calvorn",
  load_package = "installed",
  reporter = testthat::SummaryReporter$new(show_praise = FALSE),
  stop_on_failure = FALSE
)
table <- as.data.frame(results)
passed <- sum(table$passed)
# Errors are counted from the results themselves: the table's `error` says
# only whether a test's last result was one, so an error followed by a
# warning (as expect_error() gives when the error is of another class)
# would count as nothing.
errors <- sum(vapply(results, function(test) {
  sum(vapply(test$results, function(result) inherits(result, "expectation_error"), NA))
}, 0))
failed <- sum(table$failed) + errors
if (nzchar(counts_file)) cat(passed, failed, "\n", file = counts_file, append = TRUE)
cat(sprintf("%d passed, %d failed\n", passed, failed))
quit(save = "no", status = if (failed > 0) 1 else 0)

# The test suite against the package installed in the library given, file by
# file in the order given, stopping at the first failing expectation: a
# mutant is killed as soon as one test tells it from the package, and only
# survivors take the whole suite. Exits 1 at that failure, naming the test,
# and 0 when every test passed.
# Usage: Rscript until-failure.R LIB FILE...   (FILE as testthat's filter)
args <- commandArgs(trailingOnly = TRUE)
.libPaths(c(normalizePath(args[[1]]), .libPaths()))
Sys.setenv(NOT_CRAN = "true")

StopAtFailure <- R6::R6Class("StopAtFailure", inherit = testthat::Reporter, public = list(
  add_result = function(context, test, result) {
    if (inherits(result, c("expectation_failure", "expectation_error"))) {
      cat(sprintf("killed by %s: %s\n", context %||% "", test))
      quit(save = "no", status = 1)
    }
  }
))
`%||%` <- function(a, b) if (is.null(a)) b else a

for (file in args[-1]) {
  testthat::test_dir("tests/testthat", filter = paste0("^", file, "$"), package = "calvorn",
                     load_package = "installed", reporter = StopAtFailure$new(),
                     stop_on_failure = FALSE)
}
quit(save = "no", status = 0)

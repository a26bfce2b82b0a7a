# The kernel check started by helper-kernel.R, built as R builds the library,
# with the portable quads and octets beside the lanes this processor has:
# every path the plan can take, by every lane type, in place
# and fed through a reader polled at odd steps, compared bit for bit with a
# plain table, at every (k, n) where the plan changes. The R-level
# tests reach only the paths this processor's plan takes for R's own
# vectors; this reaches the rest.

test_that("every path of the kernel gives the bits of the plain table", {
  if (!is.null(kernel_check$skip)) skip(kernel_check$skip)
  if (is.null(kernel_check$work)) {
    succeed("the same sources passed before")
    return(invisible())
  }
  status_file <- file.path(kernel_check$work, "status")
  waited <- 0
  while (!file.exists(status_file) && waited < 900) {
    Sys.sleep(0.1)
    waited <- waited + 0.1
  }
  report <- readLines(file.path(kernel_check$work, "report"), warn = FALSE)
  status <- if (file.exists(status_file)) readLines(status_file) else "no verdict in 15 minutes"
  expect(identical(status, "0"),
         paste(c("the kernel check failed:", report), collapse = "\n"))
  if (identical(status, "0")) writeLines(report, kernel_check$passed)
})

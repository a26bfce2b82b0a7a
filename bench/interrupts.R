# How a long call answers Ctrl-C, and what listening for it costs.
#
# 1. For each routine, the median time from SIGINT to the child R's
#    interrupt handler, over a few interrupts of a long call (the tests'
#    child R, tests/testthat/helper-interrupt.R).
# 2. The polls' cost: the same calls timed in this build and in one built
#    without polls (tools/makevars/no-polls.mk, installed in the library given
#    second), alternately, in fresh R processes.
source("bench/common.R")
options(width = 120)
args <- commandArgs(trailingOnly = TRUE)
lib <- normalizePath(args[[1]])
no_polls_lib <- normalizePath(args[[2]])

torture <- FALSE
source("tests/testthat/helper-interrupt.R")

long_calls <- list(
  select_sum = list(setup = "x <- runif(1e6)", long = "select_sum(x, 5e5)"),
  select_sum_by_region = list(setup = "x <- 1:1e6", long = "select_sum(x, 5e5)"),
  mumul = list(setup = "x <- 1:2^40", long = "mumul(x)"),
  scan_varname = list(setup = 'x <- rep(paste0("x", strrep("1", 1e5)), 1e5)',
                      long = "scan_varname(x)")
)
interrupts <- 5
latency <- vapply(long_calls, function(call) {
  seconds <- vapply(seq_len(interrupts), function(i) {
    child <- interrupt_child(call$setup, call$long, "1", delay = 0.3)
    if (!identical(child$lines[2], "interrupted")) stop("the child was not interrupted")
    child$latency
  }, 0)
  stats::median(seconds)
}, 0)
cat("\nSignal to the interrupt handler, median of", interrupts, "interrupts:\n")
print(data.frame(routine = names(latency), median = fmt_time(latency)), row.names = FALSE)
for (routine in names(latency)) {
  goal(paste(routine, "interrupted: signal to handler"), latency[[routine]] * 1e3, 200, "ms")
}

# The same calls timed in a fresh R on each library, alternately, three
# rounds; each figure is the smallest of the rounds' medians.
timing_script <- '
  .libPaths(c(LIB, .libPaths()))
  suppressPackageStartupMessages({ library(calvorn); library(bench) })
  set.seed(1)
  eps <- exp(-rnorm(4000)); x20 <- runif(20); doubles <- runif(1e7, 0.9999, 1.0001)
  names <- paste0("beta", seq_len(1e6))
  m <- bench::mark(select_sum(eps, 2000), select_sum(x20, 5), mumul(doubles),
                   scan_varname(names), check = FALSE, min_iterations = 30, filter_gc = FALSE)
  cat(format(as.numeric(m$median), digits = 6), "\n")'
time_in <- function(library_path) {
  script <- tempfile(fileext = ".R")
  writeLines(sub("LIB", deparse(library_path), timing_script, fixed = TRUE), script)
  on.exit(unlink(script))
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script), stdout = TRUE)
  as.numeric(strsplit(trimws(out[length(out)]), " +")[[1]])
}
rounds <- lapply(1:3, function(i) rbind(polls = time_in(lib), no_polls = time_in(no_polls_lib)))
best <- Reduce(pmin, rounds)
calls <- c("select_sum, n = 4000, k = 2000", "select_sum, 20 values", "mumul, 1e7 doubles",
           "scan_varname, 1e6 names")
cost <- data.frame(call = calls, polls = fmt_time(best["polls", ]),
                   no_polls = fmt_time(best["no_polls", ]),
                   ratio = round(best["polls", ] / best["no_polls", ], 3))
cat("\nThe polls' cost (smallest of 3 medians each):\n")
print(cost, row.names = FALSE)
goal("select_sum n = 4000, k = 2000: with polls / without",
     best["polls", 1] / best["no_polls", 1], 1.01)
goal("select_sum of 20 values: with polls / without", best["polls", 2] / best["no_polls", 2], 1.05)

print_goals("interrupts")

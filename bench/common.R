# Shared by the benchmark scripts: load the package from the library given on
# the command line, time with bench::mark, and print each goal as a row.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1) .libPaths(c(normalizePath(args[[1]]), .libPaths()))
suppressPackageStartupMessages({
  library(calvorn)
  library(bench)
})

# Every time reported is the fastest of a run's iterations: on a shared
# machine the median of a CPU-bound loop swings with the neighbours' load,
# while the fastest run is the least disturbed and repeats closely.
fastest <- function(marks) as.numeric(marks$min)

# Times each expression in one bench::mark call, so peers share the run.
timings <- function(..., min_iterations = 10) {
  marks <- bench::mark(..., check = FALSE, min_iterations = min_iterations,
                       filter_gc = FALSE)
  stats::setNames(as.list(fastest(marks)), names(list(...)))
}

goal_rows <- list()
goal <- function(what, measured, target, unit = "x", higher_is_better = FALSE) {
  met <- if (higher_is_better) measured >= target else measured <= target
  goal_rows[[length(goal_rows) + 1]] <<- data.frame(
    goal = what,
    measured = sprintf("%.3g %s", measured, unit),
    target = sprintf("%s %.3g %s", if (higher_is_better) ">=" else "<=", target, unit),
    met = if (met) "yes" else "NO",
    stringsAsFactors = FALSE
  )
  invisible(met)
}

print_goals <- function(title) {
  cat("\n==", title, "==\n")
  print(do.call(rbind, goal_rows), right = FALSE, row.names = FALSE)
}

fmt_time <- function(seconds) format(bench::as_bench_time(seconds))

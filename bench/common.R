# Shared by the benchmark scripts: load the package from the library given on
# the command line, time with bench::mark, and print each goal as a row.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) >= 1) .libPaths(c(normalizePath(args[[1]]), .libPaths()))
suppressPackageStartupMessages({
  library(calvorn)
  library(bench)
})

# A user's session holds data of its own, which R's garbage collector walks
# whenever it runs during a timing: some numbers, some strings, a data frame.
hold_user_data <- function() {
  set.seed(99)
  list(
    numbers = lapply(1:20, function(i) runif(1e5)),
    strings = as.character(runif(2e5)),
    frame = data.frame(id = seq_len(5e4), label = sample(letters, 5e4, replace = TRUE))
  )
}
user_data <- hold_user_data()

# Every time reported is the median of at least 10 iterations, with the
# fastest beside it: the median is what a user sees, the minimum what the
# code can do when nothing disturbs it.
timings <- function(..., min_iterations = 10) {
  marks <- bench::mark(..., check = FALSE, min_iterations = min_iterations,
                       filter_gc = FALSE)
  data.frame(
    what = names(list(...)),
    median = as.numeric(marks$median),
    min = as.numeric(marks$min),
    mem_alloc = as.numeric(marks$mem_alloc),
    row.names = names(list(...)),
    stringsAsFactors = FALSE
  )
}

# Seconds per call of f(), over a batch of `reps` calls.
per_call <- function(f, reps) {
  started <- bench::hires_time()
  for (i in seq_len(reps)) f()
  as.numeric(bench::hires_time() - started) / reps
}

# The median time of calling f(), for tables built one row at a time.
median_of <- function(f, min_iterations = 10, max_iterations = 10000) {
  median_of_call(quote(f()), environment(), min_iterations, max_iterations)
}

# The median time of evaluating `call` in `env`, timed as a user's own line at
# the prompt is: bench::mark evaluates it directly, where median_of() adds a
# closure of the harness around every evaluation (some 0.3-0.5 us here, which
# matters beside calls of a few microseconds). Build the call with bquote() to
# put a loop's values into it.
median_of_call <- function(call, env = parent.frame(), min_iterations = 10,
                           max_iterations = 10000) {
  as.numeric(bench::mark(exprs = list(call), env = env, min_iterations = min_iterations,
                         max_iterations = max_iterations, check = FALSE,
                         filter_gc = FALSE)$median)
}

print_timings <- function(t) {
  print(data.frame(what = t$what, median = fmt_time(t$median), min = fmt_time(t$min)),
        row.names = FALSE, right = FALSE)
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
  cat("\n==", title, "(medians) ==\n")
  print(do.call(rbind, goal_rows), right = FALSE, row.names = FALSE)
}

fmt_time <- function(seconds) format(bench::as_bench_time(seconds))

# Bytes R allocates for one evaluation of `expr` (its result included), the
# smallest of a few: R's profiler also counts a fresh page for small vectors
# whenever the allocator happens to need one, which is not the call's doing.
bytes_allocated <- function(expr, times = 5) {
  call <- substitute(expr)
  env <- parent.frame()
  min(vapply(seq_len(times), function(i) {
    as.numeric(bench::bench_memory(eval(call, env))$mem_alloc)
  }, 0))
}

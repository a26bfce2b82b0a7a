# Every order of n values at once, select_sum(x, 0:n), against psychotools'
# C engine, which computes every order in one pass: like with like. The goal
# is a ratio of at most 1 at every n.
source("bench/common.R")

cat("select_sum(x, 0:n) against psychotools (C engine), every order of n values\n")
cat(sprintf("%6s %12s %12s %8s %10s\n", "n", "select_sum", "psychotools", "ratio", "same bits"))
for (n in c(10, 100, 1000, 4000)) {
  set.seed(n)
  beta <- rnorm(n)  # item difficulties, as psychotools takes them
  eps <- exp(-beta)
  ours <- select_sum(eps, 0:n)
  theirs <- psychotools::elementary_symmetric_functions(beta, order = 0L, engine = "C")[[1L]]
  t <- timings(
    select_sum = select_sum(eps, 0:n),
    psychotools = psychotools::elementary_symmetric_functions(beta, order = 0L, engine = "C"),
    min_iterations = if (n >= 1000) 5 else 50)
  cat(sprintf("%6d %9.1f us %9.1f us %8.2f %10s\n", n, t["select_sum", "median"] * 1e6,
              t["psychotools", "median"] * 1e6,
              t["select_sum", "median"] / t["psychotools", "median"],
              identical(ours, unname(theirs))))
}

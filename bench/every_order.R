# Every order of n values at once, select_sum(x, 0:n), against psychotools'
# C engine, which computes every order in one pass: like with like, on the
# same input. Each figure is the least time per call over rounds of batches,
# the two taking turns at going first in each round, so that the machine's
# drift falls on both alike. The goals: a ratio of at most 1 at every n, and
# of at most 0.5 at the sizes of most tests (n = 10 to 24).
source("bench/common.R")

cat("select_sum(x, 0:n) against psychotools (C engine), every order of n values,",
    "least of alternating rounds\n")
cat(sprintf("%6s %12s %12s %8s %10s\n", "n", "select_sum", "psychotools", "ratio", "same bits"))
for (n in c(10, 24, 50, 100, 300, 1000, 4000)) {
  set.seed(n)
  # item difficulties, as psychotools takes them, about 1.7 logits: every
  # sum of up to 4000 items stays within a double's range
  beta <- 1.7 + 0.1 * rnorm(n)
  eps <- exp(-beta)
  orders <- 0:n
  ours <- function() select_sum(eps, orders)
  theirs <- function() psychotools::elementary_symmetric_functions(beta, order = 0L, engine = "C")
  same <- identical(ours(), unname(theirs()[[1L]]))
  reps <- max(1, round(2e-3 / per_call(theirs, 3)))  # batches of about 2 ms
  best <- c(ours = Inf, theirs = Inf)
  for (round in 1:(if (n >= 1000) 10 else 40)) {
    turn <- if (round %% 2 == 1) c("ours", "theirs") else c("theirs", "ours")
    for (who in turn) {
      best[[who]] <- min(best[[who]], per_call(if (who == "ours") ours else theirs, reps))
    }
  }
  ratio <- best[["ours"]] / best[["theirs"]]
  cat(sprintf("%6d %9.1f us %9.1f us %8.2f %10s\n", n, best[["ours"]] * 1e6,
              best[["theirs"]] * 1e6, ratio, same))
  goal(sprintf("every order, n = %d, against psychotools (least times)", n), ratio,
       if (n <= 24) 0.5 else 1)
}
print_goals("every order against psychotools")

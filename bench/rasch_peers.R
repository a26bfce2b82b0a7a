# What a Rasch user takes from psychotools, against calvorn, in the same run:
# every order of items with several categories, and the sums without each
# item (psychotools' order = 1), plain and as logarithms. Each figure is the
# least time per call over rounds of batches, the two taking turns at going
# first in each round. The goals: every order of 3-category items at most
# 0.5 times psychotools' time at n = 10, 100 and 1000; the sums without each
# item at most 0.1 times psychotools' order = 1 at n = 300 and 1000, and
# ahead of it at every n.
source("bench/common.R")

# The least times of ours() and theirs(), taking turns.
least_times <- function(ours, theirs, rounds) {
  reps <- max(1, round(5e-3 / max(per_call(theirs, 1), per_call(ours, 1))))
  best <- c(ours = Inf, theirs = Inf)
  for (round in seq_len(rounds)) {
    turn <- if (round %% 2 == 1) c("ours", "theirs") else c("theirs", "ours")
    for (who in turn) {
      best[[who]] <- min(best[[who]], per_call(if (who == "ours") ours else theirs, reps))
    }
  }
  best
}

row <- function(what, n, best) {
  ratio <- best[["ours"]] / best[["theirs"]]
  cat(sprintf("%-34s %5d %11.1f us %11.1f us %7.3f\n", what, n, best[["ours"]] * 1e6,
              best[["theirs"]] * 1e6, ratio))
  ratio
}

cat(sprintf("%-34s %5s %14s %14s %7s\n", "", "n", "calvorn", "psychotools", "ratio"))

# Items of 3 categories: thresholds of a partial credit model, as psychotools
# takes them (cumulated, on the log scale); calvorn takes their exp(-.).
for (n in c(10, 100, 1000)) {
  set.seed(n)
  thresholds <- lapply(seq_len(n), function(i) cumsum(rnorm(2, sd = 0.5)))
  terms <- lapply(thresholds, function(t) exp(-t))
  top <- 2 * n
  ours <- function() select_sum(terms, 0:top)
  theirs <- function() psychotools::elementary_symmetric_functions(thresholds, order = 0L)
  ratio <- row("every order, 3 categories", n, least_times(ours, theirs, if (n >= 1000) 10 else 30))
  goal(sprintf("every order, 3 categories, n = %d (least times)", n), ratio, 0.5)
  ours_log <- function() select_sum(terms, 0:top, log = TRUE)
  row("  the same, log = TRUE", n, least_times(ours_log, theirs, if (n >= 1000) 10 else 30))
}

# Rasch items: psychotools' order = 1 gives the sums without each item
# (times each item's term) beside every order.
for (n in c(10, 300, 1000, 4000)) {
  set.seed(n)
  beta <- rnorm(n)
  eps <- exp(-beta)
  orders <- 0:(n - 1)
  ours <- function() select_sum_without(eps, orders)
  theirs <- function() psychotools::elementary_symmetric_functions(beta, order = 1L)
  rounds <- if (n >= 1000) 3 else 20
  if (n == 4000) {
    # psychotools' order = 1 grows as n^3: one call of each
    best <- c(ours = per_call(ours, 1), theirs = per_call(theirs, 1))
  } else {
    best <- least_times(ours, theirs, rounds)
  }
  ratio <- row("sums without each item", n, best)
  goal(sprintf("sums without each item, n = %d (least times)", n), ratio,
       if (n %in% c(300, 1000)) 0.1 else 1)
  ours_log <- function() select_sum_without(eps, orders, log = TRUE)
  best_log <- if (n == 4000) c(ours = per_call(ours_log, 1), theirs = best[["theirs"]]) else
    least_times(ours_log, theirs, rounds)
  ratio <- row("  the same, log = TRUE", n, best_log)
  goal(sprintf("sums without each item, log = TRUE, n = %d", n), ratio,
       if (n %in% c(300, 1000)) 0.1 else 1)
}
print_goals("the Rasch user's peers")

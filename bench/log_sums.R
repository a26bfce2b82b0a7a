# select_sum(log = TRUE) against the plain sums it takes the logarithms of,
# on two inputs: Rasch items exp(-beta), beta ~ N(0, 1.5), and values spread
# over many decades, exp(-beta) with beta ~ N(0, 3), as the MPFR fixture's.
# Every order at n = 300, 1000 and 4000 (where the plain sums overflow and
# underflow past a few hundred items), one order k = 10 and k = n / 2 at
# n = 4000, and what each allocates. Then the warning of a plain sum that
# left double's range: a call that warns, muffled by its class, against the
# native call alone, and the one-order call of the fast path against the
# native call, which is all the range check may cost. Each time is the least
# per call over rounds of calls or batches, the two taking turns at going
# first.
source("bench/common.R")

# The least seconds per call of each of two functions, turn about. Calls
# of more than 20 us are timed one by one, so that a garbage collection,
# which the tables' allocations bring about every few calls, falls in the
# calls it slows and not in every batch; shorter ones in batches of 5 ms.
least_of <- function(first, second, rounds) {
  per_call(first, 2)  # once before, so that no first call's own costs count
  per_call(second, 2)
  once <- max(per_call(first, 2), per_call(second, 2))
  reps <- if (once > 20e-6) 1 else max(1, round(5e-3 / once))
  rounds <- if (reps == 1) max(rounds, ceiling(0.3 / once)) else rounds
  best <- c(Inf, Inf)
  for (round in seq_len(rounds)) {
    turn <- if (round %% 2 == 1) 1:2 else 2:1
    for (who in turn) best[[who]] <- min(best[[who]], per_call(list(first, second)[[who]], reps))
  }
  best
}

quiet <- function(expr) {
  withCallingHandlers(expr, calvorn_overflow_warning = function(w) invokeRestart("muffleWarning"))
}

cat("select_sum(x, k, log = TRUE) against select_sum(x, k), least of alternating rounds\n")
cat(sprintf("%-9s %6s %7s %12s %12s %7s %10s\n", "input", "n", "k", "plain", "log", "ratio",
            "memory"))
inputs <- list(rasch = 1.5, spread = 3)
for (input in names(inputs)) {
  for (n in c(300, 1000, 4000)) {
    set.seed(n)
    x <- exp(-rnorm(n, sd = inputs[[input]]))
    asked <- list(every = 0:n)
    if (n == 4000) asked <- c(asked, list(`10` = 10, `n/2` = n / 2))
    for (k_name in names(asked)) {
      k <- asked[[k_name]]
      plain <- function() quiet(select_sum(x, k))
      logs <- function() select_sum(x, k, log = TRUE)
      best <- least_of(plain, logs, if (n >= 4000) 15 else 20)
      used <- c(bytes_allocated(quiet(select_sum(x, k))), bytes_allocated(logs()))
      memory <- used[[2]] / used[[1]]
      ratio <- best[[2]] / best[[1]]
      cat(sprintf("%-9s %6d %7s %12s %12s %7.2f %10s\n", input, n, k_name,
                  fmt_time(best[[1]]), fmt_time(best[[2]]), ratio,
                  if (used[[1]] > 0) sprintf("%.2fx", memory) else sprintf("%.0f B", used[[2]])))
      # one order: the native call where it stayed in range (k = 10), else
      # the scaled table up to k, which has no goal of its own
      if (k_name != "n/2") {
        goal(sprintf("log = TRUE, %s, n = %d, k = %s, over the plain sums", input, n, k_name),
             ratio, if (k_name == "every") 1.5 else 2)
      }
      if (k_name == "every") {
        goal(sprintf("log = TRUE, %s, n = %d, every order: memory over the plain sums", input, n),
             memory, 1.5)
      }
    }
  }
}

# A warning that costs more than the call it warns of slows a loop over
# sums that overflow: at n = 4000, u uniform on (0, 1), order 250 overflows.
set.seed(4)
u <- runif(4000)
count <- 4000L
native <- function() .Call(calvorn:::.c_select, 250L, count, u)
warned <- function() quiet(select_sum(u, 250))
best <- least_of(native, warned, 20)
cat(sprintf("\na call that warns: %s, the native call alone %s\n", fmt_time(best[[2]]),
            fmt_time(best[[1]])))
goal("the warning's own cost (muffled), over the native call alone", (best[[2]] - best[[1]]) * 1e6,
     10, "us")
# The floor under that: R's own warning() of a classed condition, muffled
# the same way, against doing nothing (most of it is withRestarts()).
condition <- structure(class = c("calvorn_overflow_warning", "warning", "condition"),
                       list(message = "m", call = NULL))
nothing <- function() quiet(NULL)
bare <- function() quiet(warning(condition))
floor_best <- least_of(nothing, bare, 20)
cat(sprintf("R's own warning() of a condition, muffled: %s\n",
            fmt_time(floor_best[[2]] - floor_best[[1]])))

# The one-order fast path at n <= 200, in range: the R call over the native
# call, whose difference is the argument checks and the range check.
x200 <- runif(200, 0.5, 1.5)
count <- 200L
native <- function() .Call(calvorn:::.c_select, 100L, count, x200)
call <- function() select_sum(x200, 100)
best <- least_of(native, call, 40)
cat(sprintf("select_sum(x, 100), n = 200: %s, the native call alone %s\n", fmt_time(best[[2]]),
            fmt_time(best[[1]])))
print_goals("select_sum(log = TRUE) and the range warning")

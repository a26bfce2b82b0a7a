# select_sum() against psychotools::elementary_symmetric_functions(), which is
# what an R user runs today (it computes every order at once), and the cost
# of the table itself, k (n - k + 1) entries, across n and across k.
source("bench/common.R")
options(width = 120)
set.seed(1)
n <- 4000
# Item difficulties, as psychotools takes them: about 1.7 logits keep every
# sum of 4000 items within a double's range, so the sums timed are ones a
# user keeps (the same plain bits cost the same time whatever their values:
# no subnormal step is slower here). Partial sums of the high orders pass
# below the smallest normal double on the way (no choice of one logit keeps
# both C(4000, 2000) times the sum and the product of 2000 elements in
# range), so those calls give the range warning, and their times hold its
# cost, about 20 us a call, most of it R's own warning().
beta <- 1.7 + 0.1 * rnorm(n)
eps <- exp(-beta)  # the elements whose sums it forms
entries <- function(k, n) k * (n - k + 1)

esf <- function(k) psychotools::elementary_symmetric_functions(beta, order = 0L)[[1L]][k + 1L]
for (k in c(10, 2000)) {
  same <- identical(select_sum(eps, k), esf(k), num.eq = FALSE)
  cat(sprintf("n = %d, k = %d: same bits as psychotools: %s\n", n, k, same))
}

t <- timings(
  k10 = select_sum(eps, 10), k3990 = select_sum(eps, 3990), k2000 = select_sum(eps, 2000),
  psychotools = psychotools::elementary_symmetric_functions(beta, order = 0L),
  min_iterations = 20
)
print_timings(t)
med <- stats::setNames(t$median, t$what)
goal("n = 4000, k = 2000: speed-up over psychotools (all orders)",
     med[["psychotools"]] / med[["k2000"]], 500, higher_is_better = TRUE)
goal("n = 4000, k = 2000: ns per table entry", med[["k2000"]] / entries(2000, n) * 1e9,
     0.08, "ns")
# This CPU's compute bound (one rounded multiply and add per entry, every
# vector lane busy, in 256-bit registers), its add latency, a multiply's and
# an add's, and the compute bound in 512-bit registers (0 without AVX-512F),
# as `make bench-kernel` measured them in this run.
floors <- if (file.exists("build/bench/floors.txt")) scan("build/bench/floors.txt", quiet = TRUE)
if (length(floors) >= 3) {
  compute_ns <- floors[[1]]
  goal("n = 4000, k = 2000: per entry over this CPU's compute bound",
       med[["k2000"]] / entries(2000, n) * 1e9 / compute_ns, 1.6)
  x200 <- runif(200, 0.5, 1.5)
  t200 <- timings(k100 = select_sum(x200, 100), mumul = mumul(2), min_iterations = 2000)
  allowed <- 1.5 * t200["mumul", "median"] + 4 * compute_ns * 1e-9 * entries(100, 200)
  goal("n = 200, k = 100 end to end over 1.5 mumul(2) + 4 compute bounds a table entry",
       t200["k100", "median"] / allowed, 1)
}
if (length(floors) >= 4 && floors[[4]] > 0) {
  # Where the processor has AVX-512F, wide rows take octets: against the
  # 512-bit bound, and k = 100 against the 256-bit one, which quads cannot
  # beat.
  wide <- c(100, 500, 1000, 2000, 3000)
  per_entry <- vapply(wide, function(k) median_of_call(bquote(select_sum(eps, .(k)))) /
                        entries(k, n) * 1e9, 0)
  goal("n = 4000, k = 2000: per entry over the 512-bit compute bound",
       per_entry[[4]] / floors[[4]], 1.35)
  goal("n = 4000, k = 500, 1000, 3000: the slowest per entry over the 512-bit bound",
       max(per_entry[c(2, 3, 5)]) / floors[[4]], 1.5)
  goal("n = 4000, k = 100: per entry over the 256-bit compute bound",
       per_entry[[1]] / floors[[1]], 0.9)
}
goal("n = 4000, k = 10: speed-up over psychotools", med[["psychotools"]] / med[["k10"]], 1000,
     higher_is_better = TRUE)
# What no order of evaluation can beat, per entry: the compute bound, or the
# sum's longest chain of dependent operations (k multiplies and adds and
# n - k adds) if longer. By gap (k > n / 2) the chain binds the narrow rows:
# k = 3990 runs a multiply and an add at every one of its 3990 steps in
# every slot, which k = 10 runs in registers side by side.
floor_per_entry <- function(k, n) {
  chain <- (k * floors[[3]] + (n - k) * floors[[2]]) / entries(k, n)
  pmax(floors[[1]], chain) * 1e-9
}
if (length(floors) >= 3) {
  over <- c(med[["k10"]] / entries(10, n) / floor_per_entry(10, n),
            med[["k3990"]] / entries(3990, n) / floor_per_entry(3990, n))
  goal("k = 10 vs k = 3990 at n = 4000, each over its floor: slower / faster",
       max(over) / min(over), 1.5)
}

# Across orders at n = 4000: narrow rows live in registers (scalars up to 12
# slots, then lagged quads), wider ones in bands of quads or octets. No order
# may fall off a cliff: each within 2.5 times of its floor, end to end. (The
# time per entry itself spreads by a factor of 3 and more where octets run:
# their rows take half the quads' time, and the narrow rows, bound by a
# step's latency, cannot follow.)
sweep <- data.frame(k = c(13, 14, 16, 20, 24, 25, 30, 40, 45, 50, 64, 100, 200, 500, 1000,
                          2000, 3000, 3500, 3900, 3950, 3955, 3975, 3987))
sweep$entries <- entries(sweep$k, n)
sweep$median <- vapply(sweep$k, function(k) median_of_call(bquote(select_sum(eps, .(k)))), 0)
sweep$ns_per_entry <- sweep$median / sweep$entries * 1e9
cat("\nOrders at n = 4000:\n")
print(transform(sweep, median = fmt_time(median), ns_per_entry = round(ns_per_entry, 3)),
      row.names = FALSE)
cat(sprintf("slowest ns per entry / the median's: %.2f\n",
            max(sweep$ns_per_entry) / stats::median(sweep$ns_per_entry)))
if (length(floors) >= 3) {
  # Each order against its own bound: the compute bound, or one add latency
  # per element spread over the row's min(k, n - k) + 1 slots if larger.
  own_bound <- pmax(floors[[1]], floors[[2]] / (pmin(sweep$k, n - sweep$k) + 1))
  over <- sweep$ns_per_entry / own_bound
  cat(sprintf("\nOver its own bound, end to end: %s\n",
              paste(sprintf("k = %d: %.2f", sweep$k, over), collapse = ", ")))
  over_floor <- sweep$ns_per_entry * 1e-9 / floor_per_entry(sweep$k, n)
  cat(sprintf("\nOver its floor (the larger of the compute bound and its chain), end to end: %s\n",
              paste(sprintf("k = %d: %.2f", sweep$k, over_floor), collapse = ", ")))
  goal("k = 13 .. 3987: slowest end to end over its floor", max(over_floor), 2.5)
}

# Growth: k = n / 2, where the table has k * (n - k + 1) entries.
growth <- data.frame(n = c(1000, 2000, 4000, 7000, 10000))
growth$k <- growth$n / 2
growth$entries <- entries(growth$k, growth$n)
growth$median <- vapply(seq_len(nrow(growth)), function(i) {
  # about 0.18: the sums stay finite (past n = 4000 the widest underflow to
  # 0, which costs no more), so no call pays for the overflow warning
  x <- runif(growth$n[i], 0.17, 0.19)
  median_of(function() select_sum(x, growth$k[i]))
}, 0)
growth$ns_per_entry <- growth$median / growth$entries * 1e9
cat("\nGrowth at k = n / 2:\n")
print(transform(growth, median = fmt_time(median), ns_per_entry = round(ns_per_entry, 3)),
      row.names = FALSE)
# Growth is the time per entry as n grows: a call's fixed cost (its R call,
# its plan, the bands' ramps within one tile) weighs most at n = 1000, which
# is no growth.
cat(sprintf("ns per entry, largest / smallest over n = 1e3 .. 1e4: %.2f\n",
            max(growth$ns_per_entry) / min(growth$ns_per_entry)))
goal("ns per entry at n = 1e4 over n = 1e3",
     growth$ns_per_entry[[nrow(growth)]] / growth$ns_per_entry[[1]], 1.5)
# A row of more than 256 slots comes from R_alloc(), which R releases when the
# call returns however it returns: k = 2000 takes 8 * 2001 bytes of it.
mem <- bench::mark(select_sum(eps, 2000), min_iterations = 5)$mem_alloc
goal("R memory per call beyond its scratch row of 8 (min(k, n-k)+1) bytes",
     as.numeric(mem) - 8 * 2001, 1024, "bytes")

print_goals("select_sum")

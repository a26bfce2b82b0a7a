# select_sum() against psychotools::elementary_symmetric_functions(), which is
# what an R user runs today for one order, and the cost of the table itself.
source("bench/common.R")
options(width = 120)
set.seed(1)
n <- 4000
beta <- rnorm(n)  # item difficulties, as psychotools takes them
eps <- exp(-beta)  # the elements whose sums it forms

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
cat(sprintf("n = 4000: k = 10 %s, k = 3990 %s, k = 2000 %s, psychotools %s\n",
            fmt_time(t$k10), fmt_time(t$k3990), fmt_time(t$k2000), fmt_time(t$psychotools)))
goal("n = 4000, k = 2000: speed-up over psychotools", t$psychotools / t$k2000, 50,
     higher_is_better = TRUE)
goal("n = 4000, k = 10: speed-up over psychotools", t$psychotools / t$k10, 1000,
     higher_is_better = TRUE)
goal("k = 10 vs k = 3990 at n = 4000: slower / faster",
     max(t$k10, t$k3990) / min(t$k10, t$k3990), 1.5)
goal("n = 4000, k = 10: time", t$k10 * 1e6, 100, "us")
goal("n = 4000, k = 3990: time", t$k3990 * 1e6, 100, "us")

# Growth: k = n / 2, where the table has k * (n - k + 1) entries.
growth <- data.frame(n = c(1000, 2000, 4000, 7000, 10000))
growth$k <- growth$n / 2
growth$entries <- growth$k * (growth$n - growth$k + 1)
growth$fastest <- vapply(seq_len(nrow(growth)), function(i) {
  x <- runif(growth$n[i], 0.5, 1.5)
  as.numeric(bench::mark(select_sum(x, growth$k[i]), min_iterations = 10)$min)
}, 0)
growth$ns_per_entry <- growth$fastest / growth$entries * 1e9
cat("\nGrowth at k = n / 2:\n")
print(transform(growth, fastest = format(bench::as_bench_time(fastest)),
                ns_per_entry = round(ns_per_entry, 3)), row.names = FALSE)
goal("ns per entry, largest / smallest over n = 1e3 .. 1e4",
     max(growth$ns_per_entry) / min(growth$ns_per_entry), 1.5)
goal("ns per table entry at n = 1e4", growth$ns_per_entry[nrow(growth)], 0.6, "ns")
mem <- bench::mark(select_sum(eps, 2000), min_iterations = 5)$mem_alloc
goal("R memory per call (the result only; scratch is 8 (min(k, n-k)+1) bytes in C)",
     as.numeric(mem), 1024, "bytes")

print_goals("select_sum")

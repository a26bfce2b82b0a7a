# mumul() against base prod() on the same data, in one R process.
source("bench/common.R")
options(width = 120)
set.seed(1)
n <- 1e7
doubles <- runif(n, 0.9999, 1.0001)  # keeps the product finite and normal
integers <- sample(c(-1L, 1L), n, replace = TRUE)

t <- timings(mumul = mumul(doubles), prod = prod(doubles))
print_timings(t)
goal("1e7 doubles: time mumul / prod", t["mumul", "median"] / t["prod", "median"], 0.75)
goal("1e7 doubles: ns per element", t["mumul", "median"] / n * 1e9, 1.5, "ns")

ti <- timings(mumul_int = mumul(integers), prod_int = prod(integers))
print_timings(ti)
goal("1e7 integers: time mumul / prod", ti["mumul_int", "median"] / ti["prod_int", "median"], 0.6)
goal("1e7 integers: mumul allocates (no coerced copy)", ti["mumul_int", "mem_alloc"],
     1024, "bytes")

one <- 2.5
t1 <- bench::mark(mumul(one), min_iterations = 1e5, filter_gc = FALSE)
goal("length 1: end-to-end mumul() call", as.numeric(t1$median) * 1e9, 1000, "ns")

print_goals("mumul")

# mumul() against base prod() on the same data, in one R process.
source("bench/common.R")
options(width = 120)
set.seed(1)
n <- 1e7
doubles <- runif(n, 0.9999, 1.0001)  # keeps the product finite and normal
integers <- sample(c(-1L, 1L), n, replace = TRUE)

t <- timings(mumul = mumul(doubles), prod = prod(doubles))
cat(sprintf("1e7 doubles:  mumul %s  prod %s\n", fmt_time(t$mumul), fmt_time(t$prod)))
goal("1e7 doubles: time mumul / prod", t$mumul / t$prod, 0.75)
goal("1e7 doubles: ns per element", t$mumul / n * 1e9, 1.5, "ns")

marks <- bench::mark(mumul = mumul(integers), prod = prod(integers), check = FALSE,
                     min_iterations = 10, filter_gc = FALSE)
ti <- fastest(marks)
cat(sprintf("1e7 integers: mumul %s  prod %s\n", fmt_time(ti[1]), fmt_time(ti[2])))
goal("1e7 integers: time mumul / prod", ti[1] / ti[2], 0.6)
goal("1e7 integers: mumul allocates (no coerced copy)", as.numeric(marks$mem_alloc[1]),
     1024, "bytes")

one <- 2.5
t1 <- bench::mark(mumul(one), min_iterations = 1e5, filter_gc = FALSE)
goal("length 1: end-to-end mumul() call", fastest(t1) * 1e9, 1000, "ns")

print_goals("mumul")

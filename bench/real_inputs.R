# The vectors R users pass: compact sequences, integer columns, long
# vectors, and small vectors in loops, each against its peer or floor in the
# same run, in time and in bytes allocated.
source("bench/common.R")
options(width = 120)
set.seed(1)

compact <- 1:1e7
t <- timings(mumul = mumul(compact), prod = prod(compact), min_iterations = 20)
print_timings(t)
goal("mumul(1:1e7): time / prod(1:1e7)", t["mumul", "median"] / t["prod", "median"], 0.6)
goal("mumul(1:1e7): bytes allocated", bytes_allocated(mumul(compact)), 1024, "bytes")
still_compact <- function(x) {
  any(grepl("(compact)", utils::capture.output(.Internal(inspect(x))), fixed = TRUE))
}
goal("mumul(1:1e7): x still compact afterwards (1 = yes)", as.numeric(still_compact(compact)),
     1, "", higher_is_better = TRUE)

hundred_million <- seq_len(1e8)
long <- 1:2^31  # a compact double sequence of 2^31 elements (16 GB if expanded)
t <- timings(
  seq_1e8 = select_sum(hundred_million, 2, n = 10),
  long = select_sum(long, 1, n = 10),
  min_iterations = 1000
)
print_timings(t)
goal("select_sum(seq_len(1e8), 2, n = 10): time", t["seq_1e8", "median"] * 1e6, 20, "us")
goal("select_sum(seq_len(1e8), 2, n = 10): bytes allocated",
     bytes_allocated(select_sum(hundred_million, 2, n = 10)), 1024, "bytes")
goal("select_sum(1:2^31, 1, n = 10): time", t["long", "median"] * 1e6, 20, "us")
goal("select_sum(1:2^31, 1, n = 10): bytes allocated", bytes_allocated(select_sum(long, 1, n = 10)),
     1024, "bytes")
goal("both sequences still compact afterwards (1 = yes)",
     as.numeric(still_compact(hundred_million) && still_compact(long)), 1, "",
     higher_is_better = TRUE)

# Small calls in loops: the whole call, closure and checks included, against
# the smallest call of the package, measured in the same run.
x20 <- runif(20)
t <- timings(select_sum = select_sum(x20, 5), mumul = mumul(2), min_iterations = 1e5)
print_timings(t)
goal("select_sum(x, 5), 20 doubles: time / mumul(2)", t["select_sum", "median"] /
       t["mumul", "median"], 1.5)

# Every order at once, against psychotools, which computes them all in one go.
beta <- rnorm(100)
x100 <- exp(-beta)
every <- select_sum(x100, 0:100)
scalar <- vapply(0:100, function(k) select_sum(x100, k), 0)
cat(sprintf("select_sum(x, 0:100): the bits of the 101 scalar calls: %s\n",
            identical(every, scalar, num.eq = FALSE)))
t <- timings(
  every_order = select_sum(x100, 0:100),
  scalar_loop = vapply(0:100, function(k) select_sum(x100, k), 0),
  psychotools = psychotools::elementary_symmetric_functions(beta, order = 0L),
  min_iterations = 200
)
print_timings(t)
goal("select_sum(x, 0:100), n = 100: time / psychotools (every order)",
     t["every_order", "median"] / t["psychotools", "median"], 1)

print_goals("real inputs")

# select_sum_without(): the sums without each item, against the sums over
# the other items in 256-bit MPFR, and against select_sum()'s recursion where
# the terms are not all positive.

# The exact sums of orders 0 .. top over the items but `leave` (MPFR at 256
# bits, which holds every product and sum here exactly or within 2^-250).
exact_without <- function(items, leave, top) {
  e <- Rmpfr::mpfr(c(1, rep(0, top)), 256)
  width <- 1
  for (item in items[-leave]) {
    old <- e
    for (j in seq_along(item)) {
      reached <- (j + 1):min(width + j, top + 1)
      e[reached] <- e[reached] + old[reached - j] * Rmpfr::mpfr(item[[j]], 256)
    }
    width <- min(width + length(item), top + 1)
  }
  e
}

# The largest relative error of the nonzero sums in `got` (columns `leave`
# of a matrix of orders 0 .. top), or of their logarithms' values, in bits:
# log2 of it.
worst_error <- function(got, items, leave, top, log = FALSE) {
  worst <- 0
  for (column in seq_along(leave)) {
    exact <- exact_without(items, leave[[column]], top)
    nonzero <- as.logical(exact != 0)
    value <- got[nonzero, column]
    if (log) {
      # relative to the logarithm where it is above 1: the log of a sum of
      # 2^1000 holds no more than its own 53 bits
      exact_log <- log(exact[nonzero])
      relative <- abs(as.double(Rmpfr::mpfr(value, 256) - exact_log)) / pmax(1, abs(as.double(exact_log)))
    } else {
      relative <- abs(as.double((Rmpfr::mpfr(value, 256) - exact[nonzero]) / exact[nonzero]))
    }
    worst <- max(worst, relative)
    expect_identical(got[!nonzero, column], rep(if (log) -Inf else 0, sum(!nonzero)))
  }
  log2(worst)
}

test_that("every sum is within 2^-48 of MPFR's, items of 2 to 5 categories over many decades", {
  skip_if_not_installed("Rmpfr")
  set.seed(60)
  cases <- list(
    # items, what
    list(as.list(exp(rnorm(120, sd = 4))), "120 Rasch items over 7 decades each way"),
    list(lapply(1:40, function(i) exp(cumsum(rnorm(sample(1:4, 1), sd = 2)))),
         "40 items of 2 to 5 categories"),
    list(lapply(1:30, function(i) exp(-cumsum(rnorm(2, mean = c(-1, 1))))),
         "30 items of 3 categories, middle ones common"),
    list(list(c(2, 1e-30), 1e20, c(1e-5, 1e3, 1e-8), 3), "terms of very different sizes"),
    list(as.list(exp(rnorm(15, sd = 3))), "15 Rasch items: the recursion over the others at once"),
    list(list(c(3, 0.2), 1e-6, c(5, 1e4, 2), 0.7, c(1e-3, 2, 9, 1e5)),
         "few items of several categories at once"),
    list(lapply(1:20, function(i) exp(-cumsum(rnorm(sample(6:10, 1), sd = 0.7)))),
         "20 items of 7 to 11 categories"),
    list(c(list(numeric()), as.list(exp(rnorm(20)))), "an empty item among 20 Rasch items")
  )
  for (case in cases) {
    items <- case[[1]]
    top <- sum(lengths(items))
    got <- select_sum_without(items, 0:top)
    expect_identical(dim(got), c(top + 1L, length(items)))
    leave <- unique(round(seq(1, length(items), length.out = 6)))
    expect_lt(worst_error(got[, leave, drop = FALSE], items, leave, top), -48, label = case[[2]])
  }
})

test_that("past double's range the logarithms are within 2^-48 of MPFR's, 300 items", {
  skip_if_not_installed("Rmpfr")
  x <- exp(-seq(-10, 10, length.out = 300))
  logs <- select_sum_without(x, 0:299, log = TRUE)
  expect_gt(max(logs), 750)
  expect_true(all(is.finite(logs)))
  leave <- c(1, 150)
  expect_lt(worst_error(logs[, leave], as.list(x), leave, 299, log = TRUE), -48)
  # terms far below the others', where units would lose the low parts
  set.seed(63)
  items <- c(as.list(exp(rnorm(30))), list(c(1, 2^-900), 2^-950))
  logs <- select_sum_without(items, 0:33, log = TRUE)
  expect_lt(worst_error(logs[, c(1, 31, 32)], items, c(1, 31, 32), 33, log = TRUE), -48)
  # terms past 2^64: a sum far below its order's sum over all the items, in
  # units of the latter, would lose its low bits in the logarithm
  items <- list(c(5.53, 1.46e180), c(3.49e89, 3.25e-10), 7.62e9)
  logs <- select_sum_without(items, 0:5, log = TRUE)
  expect_lt(worst_error(logs, items, 1:3, 5, log = TRUE), -48)
  # the plain sums overflow, with one warning
  expect_warning(plain <- select_sum_without(x, 150, log = FALSE), class = "calvorn_overflow_warning")
  expect_true(all(is.infinite(plain)))
})

test_that("a thousand items keep every column of the division, sums spanning 2^1000", {
  # each order's partial sums lie up to 2^1000 below its final sum while the
  # table is built: units fixed per order would lose them below the
  # subnormals, and every column would be left to the recursion
  set.seed(62)
  x <- exp(rnorm(1000))
  formed <- calvorn:::without_each_sums(as.list(x), 999, log = TRUE)
  expect_identical(formed[[2]], logical(1000))  # not NULL: the division was taken
  logs <- select_sum_without(x, 0:999, log = TRUE)
  expect_gt(max(logs) - min(logs[is.finite(logs)]), 1000 * log(2))
  for (i in c(1, 640)) {
    recursion <- select_sum(x[-i], 0:999, log = TRUE)
    expect_equal(logs[, i], recursion, tolerance = 2^-40)
  }
})

test_that("in double's range the sums and their logarithms agree with select_sum() over the others", {
  set.seed(61)
  x <- exp(rnorm(50))
  sums <- select_sum_without(x, 0:50)
  logs <- select_sum_without(x, 0:50, log = TRUE)
  for (i in c(1, 17, 50)) {
    recursion <- select_sum(x[-i], 0:50)
    expect_equal(sums[, i], recursion, tolerance = 2^-46)
    expect_equal(logs[, i], log(recursion), tolerance = 2^-46)
  }
  # one-term items as a vector or as a list, and names kept as columns'
  expect_identical(select_sum_without(as.list(x), c(3, 0, 60)), select_sum_without(x, c(3, 0, 60)))
  expect_no_warning(named <- select_sum_without(c(a = 2, b = 3, c = 5), 0:3))
  expect_identical(named, cbind(a = c(1, 8, 15, 0), b = c(1, 7, 10, 0), c = c(1, 5, 6, 0)))
})

test_that("terms that are not all positive, or past 2^64, give select_sum()'s recursion over the others", {
  cases <- list(
    list(c(2, -3, 5, 0.5), "a negative term"),
    list(c(2, 0, 5), "a zero"),
    list(c(2, NA, NaN, 5), "NA and NaN"),
    list(list(c(1, Inf), 2, c(3, -1)), "an infinite term among several categories"),
    list(list(c(2, 3), numeric(), 4), "an empty item"),
    list(c(2^600, 2^600, 2^600), "terms past 2^64, the sums past double's range")
  )
  for (case in cases) {
    items <- if (is.list(case[[1]])) case[[1]] else as.list(case[[1]])
    top <- sum(lengths(items))
    got <- muffle_overflow(select_sum_without(case[[1]], 0:top))
    for (i in seq_along(items)) {
      expect_bits(unname(got[, i]), muffle_overflow(select_sum(items[-i], 0:top)),
                  label = paste(case[[2]], i))
    }
  }
})

test_that("where the table of all items overflows, every column is the recursion over the others", {
  # terms 2^120 apart, category by category: neighbouring sums so far apart
  # that the double-double table leaves double's range
  # and an empty item, whose column would be the overflowed table itself
  items <- c(rep(list(rep(c(2^60, 2^-60), 5)), 12), list(numeric()))
  top <- sum(lengths(items))
  got <- suppressWarnings(select_sum_without(items, 0:top))
  for (i in c(1, 12, 13)) {
    expect_bits(unname(got[, i]), suppressWarnings(select_sum(items[-i], 0:top)))
  }
})

test_that("orders above the others' top are 0, and bad arguments give classed errors", {
  expect_identical(select_sum_without(list(c(1, 2), 3), c(3, 2, 1)),
                   rbind(c(0, 0), c(0, 2), c(3, 1)))
  expect_identical(select_sum_without(numeric(), 0:1), matrix(0, 2, 0))
  expect_identical(select_sum_without(4, 0:1, log = TRUE), matrix(c(0, -Inf), 2, 1))
  expect_no_warning(expect_identical(select_sum_without(c(2, 3), 3), matrix(0, 1, 2)))
  expect_no_warning(expect_identical(select_sum_without(list(numeric(), NULL), 0:1), matrix(c(1, 0), 2, 2)))
  bad <- list(
    list(quote(select_sum_without("a", 1)), "`x` must be a numeric or logical vector, or a list of them"),
    list(quote(select_sum_without(list(1, "a"), 1)), "`x[[2]]` must be a numeric or logical vector"),
    list(quote(select_sum_without(1:3, 1.5)), "`k` must be whole numbers"),
    list(quote(select_sum_without(1:3, 1, log = NA)), "`log` must be TRUE or FALSE, not NA."),
    list(quote(select_sum_without(1:3)), "`k` is missing")
  )
  for (case in bad) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, class = "calvorn_argument_error")
  }
})

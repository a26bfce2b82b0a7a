# select_sum() over a list: items with several categories, the recursion run
# item by item, against a literal R loop, a vectorised R table and MPFR.

# The recursion as its definition reads, one order and one term at a time:
# e_new[r] = e[r] + x[1] * e[r - 1] + x[2] * e[r - 2] + ..., left to right,
# with e[r] = 0 above the orders reached and the terms below order 0 or
# above them absent.
literal_categories <- function(items) {
  e <- 1
  for (item in items) {
    old <- e
    e <- numeric(length(old) + length(item))
    for (r in seq_along(e) - 1) {
      sum <- if (r < length(old)) old[[r + 1]] else 0
      for (j in seq_along(item)) {
        if (r - j >= 0 && r - j < length(old)) sum <- sum + item[[j]] * old[[r - j + 1]]
      }
      e[[r + 1]] <- sum
    }
  }
  e
}

# The same recursion a term at a time over the whole row, in R's vector
# arithmetic (each product and each sum rounded on its own): fast enough
# for a thousand items.
table_categories <- function(items) {
  e <- 1
  for (item in items) {
    old <- e
    e <- c(old, numeric(length(item)))
    for (j in seq_along(item)) {
      reached <- seq_along(old) + j
      e[reached] <- e[reached] + old * item[[j]]
    }
  }
  e
}

# Items of 2 to 5 categories (1 to 4 terms), the terms a model's
# exp(-cumulated thresholds): spread over a few decades each.
random_items <- function(n, sd = 1) {
  lapply(seq_len(n), function(i) exp(cumsum(rnorm(sample(1:4, 1), sd = sd))))
}

test_that("every order has the bits of the literal recursion, 2 to 5 categories", {
  set.seed(50)
  for (n in c(1, 2, 3, 7, 25)) {
    items <- random_items(n)
    top <- sum(lengths(items))
    expect_bits(select_sum(items, 0:top), literal_categories(items))
  }
  # terms of both signs, zeros and full mantissas, where a fused
  # multiply-add or another order of the terms would show
  items <- lapply(1:12, function(i) awkward_doubles(sample(1:4, 1), specials = c(0, -0, -1)))
  expect_bits(select_sum(items, 0:sum(lengths(items))), literal_categories(items))
})

test_that("a thousand items of 2 to 5 categories keep the table's bits, every order and some", {
  set.seed(51)
  items <- random_items(1000, sd = 0.3)
  top <- sum(lengths(items))
  table <- table_categories(items)
  # the middle orders overflow, the highest underflow: the recursion's bits
  # all the same, Inf and subnormals included
  expect_gt(sum(is.finite(table) & table > 2^-1022), 300)
  expect_bits(muffle_overflow(select_sum(items, 0:top)), table)
  expect_bits(muffle_overflow(select_sum(items, c(top, 7, 1200, top + 1))),
              c(table[c(top, 7, 1200) + 1], 0))
  expect_bits(select_sum(items, 0:40, n = 10), c(table_categories(items[1:10]), rep(0, 40 - sum(lengths(items[1:10])))))
})

test_that("the sums are MPFR's at 53 bits, and log = TRUE past double's range too", {
  skip_if_not_installed("Rmpfr")
  set.seed(52)
  # 120 items of 4 categories whose middle sums pass 2^1024: the plain sums
  # overflow, the scaled route keeps MPFR's 53 bits with its unbounded exponent
  items <- lapply(1:120, function(i) exp(cumsum(rnorm(3, mean = 2.5))))
  top <- 360
  e <- Rmpfr::mpfr(c(1, rep(0, top)), 53)
  for (item in items) {
    old <- e
    for (j in seq_along(item)) {
      reached <- (j + 1):(top + 1)
      e[reached] <- e[reached] + old[seq_len(top + 1 - j)] * Rmpfr::mpfr(item[[j]], 53)
    }
  }
  parts <- Rmpfr::frexpMpfr(e)
  scaled <- calvorn:::category_scaled(items, 360L)
  expect_bits(scaled$m, as.double(parts$r))
  expect_bits(scaled$p, as.double(parts$e))
  plain <- muffle_overflow(select_sum(items, 0:top))
  expect_gt(sum(is.infinite(plain)), 50)
  logs <- select_sum(items, 0:top, log = TRUE)
  exact <- as.double(log(e))
  expect_lt(max(abs(logs - exact) / pmax(1, abs(exact))), 4 * .Machine$double.eps)
  normal <- is.finite(plain)
  expect_bits(logs[normal], log(plain[normal]))
})

test_that("a list of one-term items is the vector form, bit for bit", {
  set.seed(53)
  x <- awkward_doubles(60)
  for (n in c(0, 1, 5, 60)) {
    expect_bits(select_sum(as.list(x), 0:61, n = n), select_sum(x, 0:61, n = n))
  }
  y <- exp(-seq(-4, 4, length.out = 700))  # past double's range
  expect_bits(select_sum(as.list(y), c(0, 350, 700), log = TRUE),
              select_sum(y, c(0, 350, 700), log = TRUE))
  expect_warning(plain <- select_sum(as.list(y), 350), class = "calvorn_overflow_warning")
  expect_identical(plain, Inf)
  expect_identical(select_sum(as.list(1:4), 2), select_sum(1:4, 2))  # integers and logicals
  expect_identical(select_sum(list(TRUE, c(FALSE, TRUE)), 0:3), c(1, 1, 1, 1))
})

test_that("the list form keeps the vector form's rules for NA, NaN, empty items and orders", {
  cases <- list(
    # x, k, n, sums, what
    list(list(c(2, 3), 5), 0:4, NULL, c(1, 7, 13, 15, 0), "two items, orders above the top are 0"),
    list(list(c(2, 3), numeric(), NULL, 5), 0:3, NULL, c(1, 7, 13, 15), "empty items change nothing"),
    list(list(c(2, 3), 5), 0:3, 1, c(1, 2, 3, 0), "only the first n items"),
    list(list(), 0:1, NULL, c(1, 0), "no items: order 0 is 1"),
    list(list(c(1, NA), NaN), 0:3, NULL, c(1, NA, NA, NA), "the first NA or NaN as it is"),
    list(list(c(1, NaN), NA), 0:3, NULL, c(1, NaN, NaN, NaN), "NaN first"),
    list(list(c(Inf, 1), -Inf), 0:3, NULL, c(1, NaN, -Inf, -Inf), "Inf - Inf is NaN"),
    list(list(c(0, Inf)), 0:2, NULL, c(1, 0, Inf), "an absent term meets no 0")
  )
  for (case in cases) {
    # a sum past the range from a term that is not finite gives no warning
    expect_no_warning(got <- if (is.null(case[[3]])) select_sum(case[[1]], case[[2]]) else
      select_sum(case[[1]], case[[2]], n = case[[3]]))
    expect_bits(got, case[[4]], label = case[[5]])
    logs <- suppressWarnings(if (is.null(case[[3]])) select_sum(case[[1]], case[[2]], log = TRUE)
                             else select_sum(case[[1]], case[[2]], n = case[[3]], log = TRUE))
    expect_bits(logs, suppressWarnings(log(case[[4]])), label = paste(case[[5]], "(log)"))
  }
  # a classed member is read as its data, as a classed vector x is
  expect_identical(select_sum(list(structure(c(2, 3), class = "weights"), 5), 2), 13)
})

test_that("products below the smallest normal double warn, as the vector form warns", {
  items <- list(c(1e-200, 1e-300), 1e-200)
  # 1e-200 * 1e-200 (order 2) and 1e-300 * 1e-200 (order 3)
  expect_warning(sums <- select_sum(items, 0:3), "2 sums, the first of order 2, may have lost bits",
                 class = "calvorn_overflow_warning")
  expect_bits(sums, literal_categories(items))
  expect_equal(select_sum(items, 3, log = TRUE), log(1e-300) + log(1e-200))
  # the row cut at order 2, inside the second item: its products watched too
  expect_warning(sums <- select_sum(items, 2), "the sum of order 2 may have lost bits",
                 class = "calvorn_overflow_warning")
  expect_bits(sums, literal_categories(items)[[3]])
  # a subnormal term in the first item: its products are watched from the start
  items <- list(c(1, 1e-320), 1)
  expect_warning(sums <- select_sum(items, 0:3), "the first of order 2", class = "calvorn_overflow_warning")
  expect_bits(sums, literal_categories(items))
})

test_that("past double's range the scaled route takes zero and negative terms", {
  # terms of category j times 2^(-300 j) scale the sum of order r by
  # 2^(-300 r) exactly, into double's range: the logarithms of the sums
  # past the range are those of the scaled sums plus 300 r log 2
  set.seed(54)
  scaled <- lapply(1:40, function(i) c(0, rnorm(2, 2))[sample(3, sample(1:3, 1))])
  scaled[[7]] <- c(0, 0, 3)
  items <- lapply(scaled, function(x) x * 2^(300 * seq_along(x)))
  top <- sum(lengths(items))
  plain <- select_sum(scaled, 0:top)
  logs <- suppressWarnings(select_sum(items, 0:top, log = TRUE))
  expect_gt(max(abs(logs[plain > 0])), 710)
  expect_equal(logs, suppressWarnings(log(plain)) + 300 * (0:top) * log(2), tolerance = 1e-13)
})

test_that("a list select_sum() cannot take gives a classed error naming the item", {
  takes <- function(i) sprintf(paste0("select_sum(): `x[[%d]]` must be a numeric or logical vector ",
                                      "(the item's terms for categories 1, 2, ...), not "), i)
  bad <- list(
    list(list(1, "a"), 1, NULL, paste0(takes(2), 'of type "character".')),
    list(list(1, factor(2)), 1, NULL, paste0(takes(2), 'an object of class "factor".')),
    list(list(list(1)), 1, NULL, paste0(takes(1), 'of type "list".')),
    list(list(1, 2), -1, NULL, "`k` must be whole numbers from 0 to 2147483647 (k is a 32-bit integer), not -1."),
    list(list(1, 2), c(1, NA), NULL, "`k[2]` must be whole numbers"),
    list(list(1, 2), 1.5, NULL, "`k` must be whole numbers from 0 to 2147483647 (k is a 32-bit integer), not 1.5."),
    list(list(1, 2), "1", NULL, paste("`k` must be whole numbers from 0 to 2147483647 (k is a",
                                      '32-bit integer), not of type "character".')),
    list(list(1, 2), 1, 3, "`n` must be a single whole number from 0 to length(x) = 2, not 3."),
    list(list(1, 2), 1, 1.5, "not 1.5."),
    list(list(1, 2), 1, NA, "not NA."),
    list(list(1, 2), 1, c(1, 2), "not 2 numbers.")
  )
  for (case in bad) {
    expect_error(if (is.null(case[[3]])) select_sum(case[[1]], case[[2]]) else
      select_sum(case[[1]], case[[2]], n = case[[3]]), case[[4]], fixed = TRUE,
      class = "calvorn_argument_error")
  }
  expect_error(select_sum(list(1, 2), 1, log = NA), "`log` must be TRUE or FALSE",
               class = "calvorn_argument_error")
  # an item after the n-th is not read
  expect_identical(select_sum(list(2, "a"), 1, n = 1), 2)
})

test_that("items that are not plain doubles are read as doubles, and the rows cut at the top order", {
  cases <- list(
    # x, k, sums, what
    list(list(1L, 2L), 0:2, c(1, 3, 2), "integer items"),
    list(list(1, structure(2, class = "weights")), 0:2, c(1, 3, 2), "a classed item among doubles"),
    list(list(c(2, 3), 5), 1, 7, "the row cut at order 1"),
    list(list(c(2, 3), 5), 0:1, c(1, 7), "every order up to 1"),
    list(list(c(2, 3), 5, c(1, 1)), 2, 21, "cut inside the last item")
  )
  for (case in cases) {
    expect_bits(select_sum(case[[1]], case[[2]]), case[[3]], label = case[[4]])
  }
})

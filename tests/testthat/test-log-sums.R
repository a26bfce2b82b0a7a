# select_sum(log = TRUE): the logarithms of the sums, from the recursion run
# with an exponent that cannot overflow, against the same recursion in
# 53-bit MPFR (fixtures/log-sums/make.R) and against the plain sums.

reference <- readRDS(test_path("fixtures", "log-sums", "reference.rds"))


test_that("every order of 1000 values spread over many decades has MPFR's bits", {
  x <- reference$x
  scaled <- calvorn:::scaled_orders(x, length(x), length(x))
  nonzero <- reference$mantissa != 0
  expect_bits(scaled$m, reference$mantissa)
  expect_bits(scaled$p[nonzero], reference$exponent[nonzero])
  logs <- select_sum(x, 0:1000, log = TRUE)
  # the plain sums overflow and underflow; their logarithms are finite
  # (plain ones overflow, and meet the zeros as 0 * Inf, a NaN)
  plain <- muffle_overflow(select_sum(x, 0:1000))
  expect_gt(sum(is.infinite(plain)), 10)
  expect_gt(sum(is.nan(plain)), 500)
  expect_true(all(is.finite(logs[nonzero])))
  expect_identical(logs[!nonzero], rep(-Inf, sum(!nonzero)))  # orders past the nonzero items
  # close to MPFR's logarithm of the exact sum everywhere, and log() of the
  # plain sum to the bit where that is a normal double
  expect_lt(max(abs(logs[nonzero] - reference$log[nonzero]) / pmax(1, abs(reference$log[nonzero]))),
            4 * .Machine$double.eps)
  normal <- is.finite(plain) & abs(plain) >= 2^-1022
  expect_gt(sum(normal), 50)
  expect_bits(logs[normal], log(plain[normal]))
  # orders asked alone, in any order, repeated, above n
  expect_bits(select_sum(x, c(1000, 3, 500, 3, 1001), log = TRUE),
              c(logs[c(1001, 4, 501, 4)], -Inf))
  expect_bits(select_sum(x, 500, n = 600, log = TRUE),
              select_sum(x[1:600], 0:600, log = TRUE)[[501]])
})

test_that("a live MPFR recursion agrees, over 1200 values with zeros", {
  skip_if_not_installed("Rmpfr")
  set.seed(41)
  x <- exp(-rnorm(1200, sd = 4))
  x[c(1, 300, 1199)] <- 0
  top <- 40
  e <- Rmpfr::mpfr(c(1, rep(0, top)), 53)
  for (j in seq_along(x)) {
    i <- 2:(min(j, top) + 1)
    e[i] <- e[i] + e[i - 1] * Rmpfr::mpfr(x[[j]], 53)
  }
  parts <- Rmpfr::frexpMpfr(e)
  scaled <- calvorn:::scaled_orders(x, length(x), top)
  expect_bits(scaled$m, as.double(parts$r))
  expect_bits(scaled$p, as.double(parts$e))
})

test_that("log = TRUE keeps the rules of the plain sums", {
  just_below_powers <- c(2^1000 * (1 - 2^-53), 3, 2^-1000 * (1 - 2^-53))
  careful_x <- c(16 - 2^-49, -0.001, rep(0.5, 200))  # every sum of orders 0..201 positive
  cases <- list(
    # x, k, n, what log = TRUE gives
    list(c(2, 3, 5), 0:4, 3, log(c(1, 10, 31, 30, 0)), "small sums are log() of them"),
    list(c(0, 0, 2), 0:3, 3, c(0, log(2), -Inf, -Inf), "a sum that is exactly 0 gives -Inf"),
    list(c(2, 3, 5), 2, 2, log(6), "only the first n elements"),
    list(numeric(), 0:1, 0, c(0, -Inf), "the empty sum is 1, an order above n 0"),
    list(c(1, NA, NaN), 1:2, 3, c(NA_real_, NA_real_), "the first NA or NaN, as it is"),
    list(c(1, NaN, NA), 1, 3, NaN, "a NaN before an NA"),
    list(c(1e-300, 1e-300, 1e-300), 3, 3, 3 * log(1e-300), "no underflow to -Inf"),
    list(c(1e300, 1e300, 1e300), 3, 3, 3 * log(1e300), "no overflow to Inf"),
    list(c(Inf, 1, 2), 1:2, 3, c(Inf, Inf), "an infinite element makes infinite sums"),
    list(1:10, 0:10, 10, log(select_sum(1:10, 0:10)), "integers as the native call reads them"),
    list(c(TRUE, NA, TRUE), 1, 1, 0, "logicals, NA past n"),
    list(just_below_powers, 0:3, 3, log(select_sum(just_below_powers, 0:3)),
         "elements just below a power of two, whose log2() rounds up"),
    list(c(1e308, 5e307), 1, 2, log(1.5e308), "a sum in the top binade of doubles"),
    list(c(1e308, 1e308), 1, 2, log(1e308) + log(2), "a sum just past the largest double"),
    list(c(2^-1022, 2^-1023), 1, 2, log(1.5 * 2^-1022), "a sum in the lowest normal binade"),
    list(c(2, 3), c(3, 5), 2, c(-Inf, -Inf), "every order asked above n"),
    list(rep(0.75, 100), rep(0, 200), 100, rep(0, 200), "order 0 many times over, from the table"),
    # the careful route (an element is negative) splits each element into a
    # mantissa and an exponent: one just below 16, whose log2() rounds up to 4
    list(careful_x, 0:201, 202, log(select_sum(careful_x, 0:201)),
         "an element just below a power of two on the careful route")
  )
  for (case in cases) {
    got <- select_sum(case[[1]], case[[2]], case[[3]], log = TRUE)
    expect_equal(got, case[[4]], tolerance = 4 * .Machine$double.eps, label = case[[5]])
    expect_identical(is.na(got), is.na(case[[4]]), label = case[[5]])
    # where the plain sum is a normal double, log() of it to the bit
    plain <- muffle_overflow(select_sum(case[[1]], case[[2]], case[[3]]))
    normal <- is.finite(plain) & abs(plain) >= 2^-1022
    expect_bits(got[normal], suppressWarnings(log(plain[normal])), label = case[[5]])
  }
  expect_bits(select_sum(c(1, NA, NaN), 1, log = TRUE), NA_real_)
  # a negative sum gives what log() gives for it
  expect_warning(negative <- select_sum(c(-1, 2), 2, log = TRUE), "NaNs produced")
  expect_true(is.nan(negative))
  expect_bits(select_sum(c(-1, 2), 1, log = TRUE), log(1))
  # 1000 items of a Rasch model whose middle orders overflow
  beta <- seq(-4, 4, length.out = 1000)
  logs <- select_sum(exp(-beta), 0:1000, log = TRUE)
  expect_true(all(is.finite(logs)))
  expect_equal(logs[[1001]], -sum(beta), tolerance = 1e-12)  # order n: the product
  expect_equal(logs[[2]], log(sum(exp(-beta))), tolerance = 1e-15)
})

test_that("a normal sum at either end of double's range has log()'s bits", {
  # in the lowest and the highest binade of normal doubles, where log(m) +
  # p log(2) in two parts would round otherwise now and then
  set.seed(42)
  ends <- c(runif(400, 1, 2) * 2^-1022, runif(400, 1, 2 - 2^-52) * 2^1023,
            # some of those that would round otherwise
            vapply(c("0010805681E00000", "0011DF7959600000", "7FEB98AEAE800000",
                     "7FE3250C4D900000"), from_hex, 0, USE.NAMES = FALSE))
  logs <- vapply(ends, function(v) select_sum(v, 1, log = TRUE), 0)
  expect_bits(logs, log(ends))
})

test_that("log takes TRUE or FALSE, in the shape of the other messages", {
  takes <- "select_sum(): `log` must be TRUE or FALSE, not "
  bad <- list(list(NA, "NA."), list(1, 'of type "double".'), list("yes", 'of type "character".'),
              list(c(TRUE, FALSE), "2 values."), list(logical(), "0 values."),
              list(NULL, "NULL."),
              # a class's length() is not asked, whatever it would answer
              list(structure(TRUE, class = "flag"), 'an object of class "flag".'))
  length.flag <- function(x) NA_integer_
  registerS3method("length", "flag", length.flag)
  for (case in bad) {
    expect_error(select_sum(c(2, 3, 5), 2, log = case[[1]]), paste0(takes, case[[2]]),
                 fixed = TRUE, class = "calvorn_argument_error")
  }
  # the other arguments are checked first, as for the plain sums
  expect_error(select_sum(c(2, 3, 5), -1, log = NA), "`k` must be whole numbers", fixed = TRUE)
  expect_bits(select_sum(c(2, 3, 5), 2, log = FALSE), 31)
})

test_that("the log route refuses to copy more of x than it can step over", {
  # the table's route would copy 1:1e9 whole; n = 2^27 + 1 is refused at once
  expect_error(select_sum(1:1e9, 0:1000, n = 2^27 + 1, log = TRUE),
               paste("select_sum(): `n` must be at most 134217728 with log = TRUE where the sums",
                     "leave the range of a double (the logarithms are formed in R, over a copy of",
                     "x[1..n]), not 134217729."), fixed = TRUE, class = "calvorn_argument_error")
  # sums in range come from the native routine, which reads x where it lies
  # (where the processor keeps no flags nothing is known of the range, and
  # the copy would be needed)
  if (flags_kept()) {
    expect_bits(select_sum(1:1e9, 2, n = 2^27 + 1, log = TRUE),
                log(select_sum(1:1e9, 2, n = 2^27 + 1)))
  } else {
    expect_error(select_sum(1:1e9, 2, n = 2^27 + 1, log = TRUE), "not 134217729.", fixed = TRUE,
                 class = "calvorn_argument_error")
  }
})

test_that("a finite x whose sums overflow warns once, of a class of its own, naming log = TRUE", {
  x <- exp(-seq(-4, 4, length.out = 1000))
  says <- paste("past the range of a double, though every element of x[1..n] is finite.",
                "log = TRUE gives the logarithms of the sums, with an exponent that neither",
                "overflows nor underflows.")
  cases <- list(
    list(quote(select_sum(x, 500)), "select_sum(): the sum of order 500 is Inf: "),
    list(quote(select_sum(x, 500, n = 1000)), "select_sum(): the sum of order 500 is Inf: "),
    list(quote(select_sum(-x, 499)), "select_sum(): the sum of order 499 is -Inf: "),
    list(quote(select_sum(x, c(500, 1))), "select_sum(): the sum of order 500 is Inf: "),
    list(quote(select_sum(x, c(1, 500, 501))),
         "select_sum(): 2 sums, the first of order 500, are infinite: "),
    list(quote(select_sum(x, 0:1000)), "select_sum(): 838 sums, the first of order 163, are infinite: ")
  )
  for (case in cases) {
    warnings <- list()
    withCallingHandlers(eval(case[[1]]), warning = function(w) {
      warnings[[length(warnings) + 1L]] <<- w
      invokeRestart("muffleWarning")
    })
    expect_length(warnings, 1L)
    expect_s3_class(warnings[[1]], "calvorn_overflow_warning")
    expect_identical(conditionMessage(warnings[[1]]), paste0(case[[2]], says))
  }
  # a caller in a loop muffles it by its class
  expect_silent(muffle_overflow(select_sum(x, 500)))
  # nothing to say of finite sums, on any path: one order, with n or without,
  # several by native calls, every order from the table
  y <- runif(100, 0.5, 1.5)
  expect_silent(select_sum(y, 50))
  expect_silent(select_sum(y, 50, n = 80))
  expect_silent(select_sum(y, c(3, 50)))
  expect_silent(select_sum(y, 0:100))
  expect_silent(select_sum(c(y, y, y), 0:297))  # the table past its top order
  # nothing to say when an element is infinite, or with log = TRUE
  expect_silent(select_sum(c(Inf, x), 2))
  expect_silent(select_sum(Inf, 1))  # a piece of one element is read too
  expect_silent(select_sum(c(rep(1, 2^20 - 1), Inf, 1), 2))  # the last of a piece of 2^20
  # products overflowed too, and the element is the last of the first 2048 read
  expect_silent(select_sum(c(rep(1e300, 2047), Inf, 1), 2))
  expect_silent(select_sum(c(rep(1e300, 2047), NaN, 1), 2, n = 2048))
  expect_silent(select_sum(c(x, Inf), 500))
  expect_silent(select_sum(x, 500, log = TRUE))
  # nor does log = TRUE of an infinite element's sums, first or last
  expect_silent(select_sum(c(Inf, 1, 2), 2, log = TRUE))
  expect_silent(select_sum(c(1, 2, Inf), 0:3, log = TRUE))
})

test_that("a plain sum whose recursion left double's range says so, on every route", {
  # a * b falls below the smallest normal double and rounds away its last
  # bit; times 2^1000 the sum is normal again, one unit in the last place low
  a <- (1 + 2^-52) * 2^-600
  lost <- c(a, 2^-450, 2^1000)
  small <- rep(2^-8, 200)  # enough elements that every order comes from the table
  says_over <- ": past the range of a double, though every element of x[1..n] is finite"
  says_under <- ": partial sums of the recursion fell below the smallest normal double (2.2e-308)"
  ends <- ". log = TRUE gives the logarithms of the sums, with an exponent that neither overflows nor underflows."
  cases <- list(
    # an infinite partial sum times 0, and one less another
    list(c(1e300, 1e300, 0), 3, paste0("the sum of order 3 is NaN", says_over)),
    list(c(1e200, 1e200, -1e199), 2, paste0("the sum of order 2 is NaN", says_over)),
    list(c(1e300, 1e300, 0, 0), 3:4, paste0("2 sums, the first of order 3, are NaN", says_over)),
    # underflow to 0 where the sum is 1e100, and to a normal sum with lost bits
    # (the native routine's losses, seen by the processor's flags)
    list(c(1e-200, 1e-200, 1e250, 1e250), 4, paste0("the sum of order 4 is 0 and may have lost bits",
                                                    says_under), "flags"),
    list(lost, 3, paste0("the sum of order 3 may have lost bits", says_under), "flags"),
    # one order of several, whose sum is 0, before or after one in range
    list(c(1e-200, 1e-200, 1e250, 1e250), c(1, 4),
         paste0("the sum of order 4 is 0 and may have lost bits", says_under), "flags"),
    list(c(1e-200, 1e-200), c(2, 1), paste0("the sum of order 2 is 0 and may have lost bits",
                                            says_under), "flags"),
    # both at once, in one warning
    list(c(1e-200, 1e-200, 1e300, 1e300), 2,
         paste0("the sum of order 2 is Inf", says_over, "; the sum of order 2 may have lost bits",
                says_under), "flags"),
    # several orders by native calls, and from the table (n > 60), of one
    # sign and of both (the table that watches its products)
    list(lost, 0:3, paste0("2 sums, the first of order 2, may have lost bits", says_under), "flags"),
    list(c(lost, small), 0:203, paste0("202 sums, the first of order 2, may have lost bits",
                                       says_under)),
    list(c(-1, lost, small), 0:204, paste0("202 sums, the first of order 3, may have lost bits",
                                           says_under)),
    list(c(1e300, 1e300, 0, small), 0:203, paste0("202 sums, the first of order 2, are infinite or NaN",
                                                  says_over)),
    list(c(-1e300, 1e300, 1, small), 0:203, paste0("202 sums, the first of order 2, are infinite",
                                                   says_over)),
    # an element alone below the normal range: from order 1 on
    list(c(2^-1030, small), 0:201, paste0("201 sums, the first of order 1, may have lost bits",
                                          says_under)),
    # zeros among the table's elements leave the bound to the others
    list(c(0, lost, small), 0:204, paste0("203 sums, the first of order 2, may have lost bits",
                                          says_under)),
    # and the bound speaks where no product fell below the normal range
    # (1e-200 * 1e200 is 1): as the help says, it may warn before any bit
    # was lost, never after
    list(c(0, 1e-200, 1e200, rep(1, 200)), 0:203,
         paste0("202 sums, the first of order 2, may have lost bits", says_under)),
    # the table's largest order is the first the bound names (order 0 asked
    # often enough that the table costs less than three native calls)
    list(c(lost, small), c(rep(0, 300), 2), paste0("the sum of order 2 may have lost bits",
                                                   says_under))
  )
  for (case in cases) {
    if (length(case) > 3 && !flags_kept()) next
    x <- case[[1]]
    label <- sprintf("select_sum(%s, %s)", hex(x[1:4]), deparse(case[[2]]))
    warnings <- list()
    sums <- withCallingHandlers(select_sum(x, case[[2]]), warning = function(w) {
      warnings[[length(warnings) + 1L]] <<- w
      invokeRestart("muffleWarning")
    })
    expect_length(warnings, 1L)
    expect_s3_class(warnings[[1]], "calvorn_overflow_warning")
    expect_identical(conditionMessage(warnings[[1]]), paste0("select_sum(): ", case[[3]], ends),
                     label = label)
    # the sums keep the recursion's bits (a NaN it made is R's NaN), and no
    # attribute
    want <- vapply(case[[2]], function(k) table_select(k, length(x), x), 0)
    want[is.nan(want)] <- NaN
    expect_bits(sums, want, label = label)
  }
  expect_bits(muffle_overflow(select_sum(lost, 3)), 2^-50)
  # the native routine's own word: the attribute only where the range was
  # left (or where the processor keeps no flags, 4: nothing is known)
  range_of <- function(k, x) attributes(.Call("Rf_select", k, length(x), x, PACKAGE = "calvorn"))
  marked <- function(events) list(range = events, class = "calvorn_range")
  if (flags_kept()) {
    expect_identical(range_of(3L, lost), marked(2L))
    expect_identical(range_of(3L, c(1e300, 1e300, 0)), marked(1L))
    expect_null(range_of(2L, c(2, 3, 5)))
  } else {
    expect_identical(range_of(3L, lost), marked(4L))
  }
  # sums that stayed in range say nothing, zeros and both signs among them,
  # nor do an infinite element's own sums
  y <- runif(250, 0.5, 1.5)  # enough that every order comes from the table
  expect_silent(select_sum(c(0, y, 0), 30))
  expect_silent(select_sum(c(0, y, 0), 0:252))
  expect_silent(select_sum(c(-1, y), 0:251))
  expect_silent(select_sum(c(0, -y, 0), 0:252))
  expect_silent(select_sum(c(1e-300, 1), 1))  # a subnormal-free sum of tiny and large
  expect_silent(select_sum(c(1e300, 1e300, Inf), 3))
  expect_silent(select_sum(c(1e-200, 1e-200, Inf), 3))  # underflow beside an infinity
  expect_silent(select_sum(c(1e-200, 1e-200, NaN), 0:3))
  expect_silent(select_sum(c(1e300, 1e300, Inf, small), 0:203))
  expect_silent(select_sum(rep(0, 250), 0:250))  # the table of zeros alone
  expect_silent(select_sum(numeric(), c(0, 0, 1)))  # the table of no elements
  # the bound's margin is twice the smallest normal double, no more: one
  # element of 2.3e-154 makes no product below it (2.3e-154^2 would)
  expect_silent(select_sum(c(2.3e-154, rep(1, 200)), 0:201))
})

test_that("every route of log = TRUE has the bits of the recursion in 53-bit MPFR", {
  skip_if_not_installed("Rmpfr")
  # the logarithms log = TRUE forms from each exact sum of the recursion
  # with an unbounded exponent, every order up to top
  mpfr_logs <- function(x, top) {
    e <- Rmpfr::mpfr(c(1, rep(0, top)), 53)
    for (j in seq_along(x)) {
      i <- 2:(min(j, top) + 1)
      e[i] <- e[i] + e[i - 1] * Rmpfr::mpfr(x[[j]], 53)
    }
    parts <- Rmpfr::frexpMpfr(e)
    suppressWarnings(calvorn:::log_of_scaled(as.double(parts$r), as.double(parts$e)))
  }
  set.seed(48)
  grows <- 2^runif(90, 0, 40)  # products past 2^1023 within a few steps
  shrinks <- 2^-runif(90, 0, 40)  # and below 2^-1022
  cases <- list(
    # x, the orders asked, the route
    list(exp(-rnorm(80)), 0:80, "native calls for every order, whose sums stay normal"),
    list(exp(-rnorm(250)), 0:250, "the plain table, whose sums stay normal"),
    list(rep(c(rep(0, 24), 0.1), 10), 0:250, "the plain table of sums at most 1, zeros among them"),
    list(exp(-rnorm(80)), c(3, 40), "native calls, in range"),
    list(grows, 0:90, "blocks, rescaled: sums past the largest double"),
    list(shrinks, 0:90, "blocks, rescaled: sums below the smallest normal double"),
    list(grows, 45, "one order by the native routine, which overflows, then blocks"),
    list(c(shrinks[1:30], 0, 0, shrinks[31:60]), 0:62, "blocks without the zeros, orders above them 0"),
    list(c(2^1000, 2^-1000, grows[1:40]), 0:42, "bands 2000 bits apart, scaled in two halves"),
    list(c(grows[1:30], 1e-310, 5e-324, grows[31:60]), 0:62, "subnormal elements: careful steps"),
    list(c(1e300, 1e300, 1e300, 2^runif(40, 0, 600)), 0:43, "growth every step reads"),
    # (more than 60 elements, so that every order comes from the table,
    # whose bounds hold for no negative element: the careful steps)
    list(c(-1e-3, grows), 0:91, "a negative element: careful steps"),
    list(c(grows[1:45], 0, -shrinks[1:45]), 0:91, "both signs and a zero: careful steps"),
    list(c(grows[1:20], Inf, grows[21:40]), 0:41, "an infinite element"),
    list(c(Inf, 1, 2), 1, "an infinite element first, one order: the careful steps"),
    list(c(Inf, 1, 2), 2, "an infinite element first, a higher order"),
    list(c(shrinks[1:10], -Inf, 0, shrinks[11:20]), 0:22, "-Inf and 0: 0 * Inf"),
    # an exact subnormal sum, whose logarithm log() would round otherwise
    list(from_hex("000000493a921c00") * 2^-8, 1, "one order, a subnormal sum: the scaled route"),
    # the table's top order alone a product past the subnormal range's bits
    list(c(1.5 * 2^-537, 2^-537), c(0, 1, 2, 2), "the table, its top order below normal"),
    # and a sum just past the largest double (2^1025), which the bound of
    # sum(x)^i / i! (about 2^1090 here) must not let by
    list(rep(2^(1025 / 48), 48), rep(0:48, 3), "the table, its top order past the largest double"),
    # the bounds the table takes (250 elements: every order from the table)
    # need the least element, and no negative one: each of these leaves the
    # normal range in the plain table
    list(c(exp(-rnorm(248)), 1e-300, 1e-300), 0:250, "the table's bound from its least element"),
    list(c(rep(1e-160, 150), -1e-170, rep(1e-160, 100)), 0:251,
         "a negative element and a small sum: no bound vouches, careful steps")
  )
  for (case in cases) {
    x <- case[[1]]
    want <- mpfr_logs(x, max(case[[2]]))[case[[2]] + 1]
    want[is.nan(want)] <- NaN  # a NaN the arithmetic made is R's NaN
    got <- suppressWarnings(select_sum(x, case[[2]], log = TRUE))
    expect_bits(got, want, label = case[[3]])
  }
})

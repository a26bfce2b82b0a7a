# select_sum() and the entry point Rf_select: e(k, n) to the bit of its
# recursion.

test_that("the small table of sums over 2, 3, 5 holds", {
  cases <- data.frame(
    k = c(0, 1, 2, 3, 4, 2, 1, 0),
    n = c(3, 3, 3, 3, 3, 2, -1, -5),
    want = c(1, 10, 31, 30, 0, 6, 0, 1)
    # n = 2 reads only the first two elements; negative n: e(0, .) = 1, else 0
  )
  for (i in seq_len(nrow(cases))) {
    got <- native("Rf_select", as.integer(cases$k[i]), as.integer(cases$n[i]), c(2, 3, 5))
    expect_bits(got, cases$want[i], label = sprintf("k = %g, n = %g", cases$k[i], cases$n[i]))
  }
  expect_bits(native("Rf_select", 0L, 0L, numeric()), 1)
  expect_bits(checked(select_sum(numeric(), 0)), 1)
})

test_that("0.1, 0.2, 0.3, 0.4 at order 2 carries the recursion's rounding", {
  expect_bits(checked(select_sum(c(0.1, 0.2, 0.3, 0.4), 2)), from_hex("3FD6666666666668"))
})

test_that("random cases agree to the bit with the literal recursion", {
  set.seed(4321)
  # Up to n = 24 the row fits in registers once it is full; up to 60 it can
  # be wider than that and is swept through memory.
  sizes <- c(sample(0:24, 400, replace = TRUE), sample(25:60, 100, replace = TRUE))
  for (round in seq_along(sizes)) {
    n <- sizes[[round]]
    k <- sample(0:(n + 1), 1)
    x <- awkward_doubles(n + sample(0:3, 1))  # trailing elements must be ignored
    got <- native("Rf_select", k, n, x)
    want <- recursive_select(k, n, x)
    if (is.na(want)) want <- nan_of_sum(x, n)  # which NaN R's arithmetic kept is its own
    label <- sprintf("round %d: k = %d, n = %d, x = %s", round, k, n, hex(x))
    expect_bits(got, want, label = label)
  }
})

test_that("rows of every width agree with the table, by order and by gap", {
  # The row has min(k, n - k) + 1 slots. A grid of widths from narrow to a
  # few thousand, dense where rows of a few registers' width change shape,
  # each by order and by gap, with and without an infinity.
  set.seed(2027)
  base <- exp(rnorm(3000, sd = 0.3))  # positive: random signs would cancel to nothing
  widths <- c(13, 14, 17, 18, 24, 25, 26, 27, 28, 29, 31, 44, 45, 46, 52, 53, 54, 63, 64, 65,
              104, 105, 258, 1500)
  for (w in widths) {
    for (k in unique(c(w - 1, 3000 - (w - 1)))) {
      # scaled so that the sum, about choose(n, k) * scale^k, stays a normal double
      x <- base * exp(-lchoose(3000, k) / k)
      want <- table_select(k, 3000, x)
      expect_true(is.finite(want) && abs(want) > 1e-200, label = paste("k =", k))
      expect_bits(native("Rf_select", as.integer(k), 3000L, x), want,
                  label = sprintf("k = %d, n = 3000", k))
      # An infinite element: order 0 must stay exactly 1 (0 * Inf is NaN).
      x[100] <- Inf
      expect_bits(native("Rf_select", as.integer(k), 3000L, x), table_select(k, 3000, x),
                  label = sprintf("k = %d, n = 3000, x[100] = Inf", k))
    }
  }
})

test_that("every width from 1 to 70 slots agrees with the table, by order and by gap", {
  # A dense black-box grid: whatever shape each row takes, every width near
  # the registers' and the vectors' sizes, over a hundred steps and over
  # several hundred past the row's filling.
  set.seed(70)
  for (n in c(100, 700)) {
    x <- runif(n, 0.5, 1.5)
    for (w in 1:70) {
      for (k in c(w - 1, n - (w - 1))) {
        y <- x * exp(-lchoose(n, k) / max(k, 1))
        expect_bits(native("Rf_select", as.integer(k), as.integer(n), y),
                    if (k <= n / 2) table_select(k, n, y) else table_select_by_gap(k, n, y),
                    label = sprintf("k = %d, n = %d", k, n))
      }
    }
  }
})

test_that("narrow rows over many steps agree with the table", {
  # A grid of narrow widths over step counts from a few hundred to a few
  # thousand past the row's filling, by order and by gap, with a zero, a
  # subnormal or an infinity in the first steps, in the middle or near the
  # end. (make kernel-check compares the kernel at every point where its
  # plan changes.)
  set.seed(77)
  by_order <- rbind(
    expand.grid(k = c(7, 8, 12, 13, 16, 17, 28, 29, 47, 48, 49), m = c(159, 160, 333)),
    data.frame(k = c(9, 24, 48, 52, 53), m = 2048 + 127 - c(9, 24, 48, 52, 53)),
    data.frame(k = c(9, 24, 48, 52, 53), m = 2048 + 128 - c(9, 24, 48, 52, 53))
  )
  by_gap <- expand.grid(m = c(7, 8, 12, 17, 47, 48, 49), k = c(511, 512, 700))
  cases <- rbind(by_order, by_gap[, c("k", "m")])
  for (i in seq_len(nrow(cases))) {
    k <- cases$k[[i]]
    n <- k + cases$m[[i]]
    x <- runif(n, 0.5, 1.5) * exp(-lchoose(n, k) / k)
    for (special in list(NULL, c(5, 0), c(n %/% 3, 4.9e-324), c(n - 7, -0), c(3, Inf),
                         c(n %/% 2, Inf), c(n - 20, NaN))) {
      y <- x
      if (!is.null(special)) y[special[[1]]] <- special[[2]]
      want <- table_select(k, n, y)
      if (is.na(want)) want <- nan_of_sum(y, n)
      expect_bits(native("Rf_select", as.integer(k), as.integer(n), y), want,
                  label = sprintf("k = %d, n = %d, special = %s", k, n,
                                  paste(format(special), collapse = " ")))
    }
  }
  # Integers are read a block at a time: narrow rows over a little more than
  # a block, with a zero or an NA early, late or at the end.
  tiles <- expand.grid(slots = c(10, 25, 49), last = c(127, 128), by_gap = c(FALSE, TRUE))
  for (i in seq_len(nrow(tiles))) {
    n <- 2048 + tiles$last[[i]]
    k <- if (tiles$by_gap[[i]]) n - tiles$slots[[i]] + 1 else tiles$slots[[i]] - 1
    # about a quarter are 2 and the rest +-1, so the product stays a double
    x <- sample(c(-1L, 1L, 1L, 2L), n, replace = TRUE)
    for (special in list(NULL, c(5, 0), c(2100, 0), c(n - 3, NA))) {
      y <- x
      if (!is.null(special)) y[special[[1]]] <- as.integer(special[[2]])
      want <- table_select(k, n, as.double(y))
      if (is.na(want)) want <- nan_of_sum(as.double(y), n)
      expect_bits(native("Rf_select", as.integer(k), as.integer(n), y), want,
                  label = sprintf("integers, k = %d, n = %d, special = %s", k, n,
                                  paste(format(special), collapse = " ")))
    }
  }
})

test_that("a narrow row cut where a poll falls due agrees with the table", {
  # A long sum is polled every 2^22 entries: at k = 10 (11 slots a step)
  # after 381300 steps, which leaves this sum a last stretch of 100 steps;
  # once as it is, once with a zero at the first step of that stretch.
  set.seed(5)
  n <- 381400
  x <- runif(n, 0.5, 1.5) * exp(-lchoose(n, 10) / 10)
  expect_bits(native("Rf_select", 10L, as.integer(n), x), table_select(10, n, x))
  x[381301] <- 0
  expect_bits(native("Rf_select", 10L, as.integer(n), x), table_select(10, n, x))
})

test_that("an infinity, a NaN or a zero in a band's first steps changes no bit", {
  # By order, slots a band has not reached yet hold +0; with finite elements
  # its first steps update them anyway (they stay +0), and with an infinity or
  # a NaN among those elements (0 * Inf) only the reached slots are updated.
  set.seed(31)
  base <- runif(200, 0.5, 1.5)
  cases <- list(
    list(at = 30, value = Inf), list(at = 30, value = -Inf), list(at = 60, value = NaN),
    list(at = 45, value = -0), list(at = 45, value = -1e300), list(at = 80, value = 4.9e-324)
  )
  for (case in cases) {
    x <- base
    x[case$at] <- case$value
    for (k in c(60L, 100L)) {
      want <- table_select(k, 200, x)
      if (is.na(want)) want <- nan_of_sum(x, 200)
      expect_bits(native("Rf_select", k, 200L, x), want,
                  label = sprintf("k = %d, x[%d] = %s", k, case$at, format(case$value)))
    }
  }
})

test_that("a sum that is not a number carries the first NA or NaN of x[1..n]", {
  # Hardware picks between two NaN operands by its own rules, and the row's
  # width decides which meet, so without the rule the answer changed with k.
  x <- seq(0.5, 1.5, length.out = 300)
  na_first <- x
  na_first[10] <- NA
  na_first[20] <- NaN
  nan_first <- x
  nan_first[10] <- NaN
  nan_first[20] <- NA
  for (k in c(1, 5, 12, 13, 24, 25, 44, 45, 100, 150, 200, 256, 290, 299, 300)) {
    expect_bits(native("Rf_select", as.integer(k), 300L, na_first), NA_real_,
                label = paste("NA first, k =", k))
    expect_bits(native("Rf_select", as.integer(k), 300L, nan_first), NaN,
                label = paste("NaN first, k =", k))
  }
  # a NaN the arithmetic made is R's NaN, sign and payload alike, on every
  # platform; an element's NA or NaN is kept as it is, the last one too
  cases <- list(
    list(x = c(Inf, -Inf), k = 1L, want = NaN, why = "Inf - Inf"),
    list(x = c(0, Inf, 2), k = 2L, want = NaN, why = "0 * Inf"),
    list(x = c(x[1:100], Inf, 0, x[101:200]), k = 150L, want = NaN, why = "0 * Inf in a wide row"),
    list(x = c(1, 2, NA), k = 1L, want = NA_real_, why = "the first NA at x[n]"),
    list(x = c(1L, 2L, NA), k = 1L, want = NA_real_, why = "an integer NA at x[n], alone"),
    list(x = c(x[1:40], NaN), k = 20L, want = NaN, why = "the first NaN at x[n] of a wider row")
  )
  for (case in cases) {
    expect_bits(native("Rf_select", case$k, length(case$x), case$x), case$want, label = case$why)
  }
  expect_bits(native("Rf_select", 2L, 3L, c(1, 2, 3, NA)), 11)  # past n: not read
  expect_bits(checked(select_sum(c(1, NaN, NA), 2)), NaN)
})

test_that("wide rows agree with the recursion, by order and by gap", {
  set.seed(99)
  x <- runif(150, 0.5, 1.5)
  for (k in c(62, 63, 64, 70, 80, 86, 87, 88)) {  # both sweeps
    expect_bits(native("Rf_select", k, 150L, x), recursive_select(k, 150, x),
                label = paste("k =", k))
  }
  # Rows on either side of 256 slots, where the scratch moves off the stack.
  x <- runif(600, 0.5, 1.5)
  for (k in c(254, 255, 256, 257, 343, 344, 345, 346)) {
    expect_bits(native("Rf_select", k, 600L, x), table_select(k, 600, x),
                label = paste("k =", k, "of 600"))
  }
})

test_that("elements after the n-th and after the first of k and n are ignored", {
  x <- c(0.3, 1.7, -2.2, 5.1)
  want <- native("Rf_select", 2L, 3L, x[1:3])
  expect_bits(native("Rf_select", c(2L, 7L), c(3L, 1L), c(x, NaN, Inf)), want)
  expect_bits(native("Rf_select", 2.9, 3.2, x), want)  # coerced as R coerces
})

test_that("broken caller limits give NA_real_ instead of a crash or a hang", {
  x <- as.double(1:20)  # 20 doubles: reads past it are visible to memory checkers
  broken <- list(
    list(k = integer(), n = 3L, why = "no k"),
    list(k = 1L, n = integer(), why = "no n"),
    list(k = -1L, n = 3L, why = "negative k never reaches a base case"),
    list(k = NA_integer_, n = 3L, why = "missing k"),
    list(k = 1L, n = NA_integer_, why = "missing n"),
    list(k = 1L, n = 21L, why = "n past the end of x"),
    list(k = 0L, n = 21L, why = "n past the end of x, even at order 0"),
    list(k = 30L, n = 21L, why = "n past the end of x, k > n")
  )
  for (case in broken) {
    expect_bits(native("Rf_select", case$k, case$n, x), NA_real_, label = case$why)
  }
})

test_that("k = 1 over a million elements is the running sum, in order", {
  set.seed(7)
  x <- rnorm(1e6)
  expect_bits(checked(select_sum(x, 1)), Reduce(function(a, v) v + a, x, 0))
})

test_that("k = 20, n = 40 returns at once, with the exact binomial count", {
  expect_bits(checked(select_sum(rep(1, 40), 20)), choose(40, 20))
  set.seed(11)
  x <- runif(40, 0.9, 1.1)
  expect_bits(checked(select_sum(x, 20)), recursive_select(20, 40, x))
})

test_that("select_sum() checks its arguments before the call, each message once", {
  # every message names the function, the argument, what it takes and what
  # it was given, shown so that it differs visibly from what it takes
  x_takes <- "select_sum(): `x` must be a numeric or logical vector, not "
  k_takes <- function(arg = "k") {
    sprintf("select_sum(): `%s` must be whole numbers from 0 to 2147483647 (k is a 32-bit integer), not ", arg)
  }
  n_takes <- "select_sum(): `n` must be a single whole number from 0 to length(x) = 3, not "
  bad <- list(
    list(x = "a", k = 1, message = paste0(x_takes, 'of type "character".')),
    list(x = factor(1:3), k = 1, message = paste0(x_takes, 'an object of class "factor".')),
    list(k = "2", message = paste0(k_takes(), 'of type "character".')),
    list(k = factor(2), message = paste0(k_takes(), 'an object of class "factor".')),
    list(k = TRUE, message = paste0(k_takes(), 'of type "logical".')),
    list(k = NA, message = paste0(k_takes(), "NA.")),
    list(k = c(1, NA), message = paste0(k_takes("k[2]"), "NA.")),
    list(k = NA_real_, message = paste0(k_takes(), "NA.")),
    list(k = NaN, message = paste0(k_takes(), "NaN.")),
    list(k = NA_integer_, message = paste0(k_takes(), "NA.")),
    list(k = 1.5, message = paste0(k_takes(), "1.5.")),
    list(k = 1 + 1e-15, message = paste0(k_takes(), "1.000000000000001.")),  # not "1"
    list(k = 2.5 + 1e-14, message = paste0(k_takes(), "2.50000000000001.")),  # 15 digits
    list(k = 1 / 3, message = paste0(k_takes(), "0.333333333333333.")),  # 15, where 16 differ
    list(k = 3 - 2^-51, message = paste0(k_takes(), "2.9999999999999996.")),  # 17, not "3"
    list(k = c(0, 2, 2.5), message = paste0(k_takes("k[3]"), "2.5.")),
    list(k = -1, message = paste0(k_takes(), "-1.")),
    list(k = -Inf, message = paste0(k_takes(), "-Inf.")),
    list(k = 2^31, message = paste0(k_takes(), "2147483648.")),  # whole, but no 32-bit order
    # not 301 digits; R under valgrind, whose floating point has no long
    # double, prints it as 1.00000000000000e+300
    list(k = 1e300, message = paste0("^", gsub("([().])", "\\\\\\1", k_takes()),
                                     "1(\\.0+)?e\\+300\\.$"), regex = TRUE),
    list(k = Inf, message = paste0(k_takes(), "Inf.")),
    list(k = 1, n = -1, message = paste0(n_takes, "-1.")),
    list(k = 1, n = 4, message = paste0(n_takes, "4.")),
    list(k = 1, n = 2.5, message = paste0(n_takes, "2.5.")),
    list(k = 1, n = 3 - 1e-15, message = paste0(n_takes, "2.999999999999999.")),
    list(k = 1, n = NA, message = paste0(n_takes, "NA.")),
    list(k = 1, n = NA_real_, message = paste0(n_takes, "NA.")),
    list(k = 1, n = NA_integer_, message = paste0(n_takes, "NA.")),
    list(k = 1, n = c(1, 2), message = paste0(n_takes, "2 numbers.")),
    list(k = 1, n = integer(), message = paste0(n_takes, "0 numbers.")),
    list(k = 1, n = "3", message = paste0(n_takes, 'of type "character".')),
    list(k = NULL, message = paste0(k_takes(), "NULL.")),
    list(k = 1, n = NULL, message = paste0(n_takes, "NULL.")),
    # a number of another class is no count, even where its value would be one
    list(k = 1, n = structure(2, class = "foo"), message = paste0(n_takes, 'an object of class "foo".')),
    list(k = 1, n = as.difftime(2, units = "secs"),
         message = paste0(n_takes, 'an object of class "difftime".')),
    list(k = 1, n = as.Date("1970-01-03"), message = paste0(n_takes, 'an object of class "Date".')),
    # a missing argument in the same shape, naming the function
    list(call = quote(select_sum(1:3)), label = "select_sum(1:3)",
         message = "select_sum(): `k` is missing: give the orders of the sums, such as 2 or 0:length(x)."),
    list(call = quote(select_sum(k = 2)), label = "select_sum(k = 2)",
         message = "select_sum(): `x` is missing: give the values to choose from, such as c(2, 3, 5)."),
    list(call = quote(select_sum(n = 2)), label = "select_sum(n = 2)",
         message = "select_sum(): `x` is missing: give the values to choose from, such as c(2, 3, 5).")
  )
  if (.Machine$sizeof.pointer >= 8) {
    # a length past what %d prints (a compact sequence: no memory to speak
    # of, and no deparse of it for the label)
    bad <- c(bad, list(list(k = 1, n = 1:(2^31 + 1), label = "n = 1:(2^31 + 1)",
                            message = paste0(n_takes, "2147483649 numbers."))))
  }
  for (case in bad) {
    x <- if (is.null(case$x)) 1:3 else case$x
    call <- if (!is.null(case$call)) case$call
            else if ("n" %in% names(case)) quote(select_sum(x, case$k, case$n))
            else quote(select_sum(x, case$k))
    label <- if (is.null(case$label)) deparse(case[names(case) != "message"]) else case$label
    # every one of the package's condition class, for a script to catch
    expect_error(eval(call), case$message, fixed = is.null(case$regex), label = label,
                 class = "calvorn_argument_error")
    # and the same with log = TRUE, which has a fast path of its own
    if (is.null(case$call)) {
      call$log <- TRUE
      expect_error(eval(call), case$message, fixed = is.null(case$regex),
                   label = paste(label, "log = TRUE"), class = "calvorn_argument_error")
    }
  }

  expect_bits(select_sum(1:3, 5), 0)  # an order above n is a valid question
  expect_bits(select_sum(c(TRUE, TRUE, NA), 2, n = 2), 1)  # logicals as mumul() takes them
})

test_that("several orders give each order's sum, the bits of the scalar calls", {
  set.seed(31)
  x <- awkward_doubles(100, specials = c(0, -0, -1))
  every <- checked(select_sum(x, 0:100))
  expect_bits(every, vapply(0:100, function(k) native("Rf_select", k, 100L, x), 0))
  expect_bits(checked(select_sum(x, c(3, 0, 3, 150), n = 60)),
              vapply(c(3L, 0L, 3L, 150L), function(k) native("Rf_select", k, 60L, x), 0))
  expect_bits(select_sum(x, integer()), numeric())  # no orders, no sums
  # the checks are made once for the whole vector, before any sum
  expect_error(select_sum(x, c(1, 2, -3)), "`k[3]` must be whole numbers", fixed = TRUE)
})

test_that("NULL is an empty x, as mumul() takes it", {
  expect_bits(checked(select_sum(NULL, 0)), 1)
  expect_bits(checked(select_sum(NULL, c(0, 1, 2))), c(1, 0, 0))
  expect_error(select_sum(NULL, 1, n = 1), "from 0 to length(x) = 0", fixed = TRUE)
})

test_that("every order from one table has the bits of the scalar calls, on both sides of the choice", {
  set.seed(32)
  scalar <- function(x, k, n) vapply(k, function(o) native("Rf_select", o, n, x), 0)
  xs <- list(
    "awkward doubles" = awkward_doubles(60, specials = c(0, -0, -1, Inf, -Inf)),
    "NA before NaN" = c(runif(20), NA, NaN, runif(10)),
    "NaN before NA" = c(runif(20), NaN, NA, 3),
    "NA before NaN, past 60 elements" = c(runif(70), NA, NaN, runif(10)),
    "NaN before NA, past 60 elements" = c(runif(70), NaN, NA, runif(10)),
    "a NaN made before an NA past n" = c(Inf, -Inf, NA, 1),
    "the first NA at x[n]" = c(runif(7), NA),
    "integers, the first NA at x[n]" = c(3L, 1L, 4L, 1L, 5L, 2L, 6L, NA),
    "0 and infinities" = c(1, Inf, 0, 2, -Inf, 3),
    "integers with NA" = sample(c(-3:3, NA), 40, replace = TRUE),
    "logicals" = c(TRUE, FALSE, NA, TRUE),
    "compact sequence" = 1:30
  )
  for (what in names(xs)) {
    x <- xs[[what]]
    for (n in unique(c(0L, 1L, length(x) %/% 2L, length(x)))) {
      # every order and some above n; a few orders, repeated; two orders
      for (k in list(0:(n + 2), c(3, 0, 3, n + 5), c(1, n))) {
        expect_bits(checked(select_sum(x, k, n)), scalar(x, as.integer(k), n),
                    label = sprintf("%s, n = %d, k = %s", what, n, deparse(k)))
      }
    }
  }
  # where the choice falls: every order of 4000 values takes the table, two
  # low orders of them the scalar calls, and either way the bits agree
  x <- runif(4000, 0.5, 1.5)
  expect_true(calvorn:::table_costs_less(0:4000, 4000))
  expect_false(calvorn:::table_costs_less(c(1, 2), 4000))
  expect_bits(select_sum(x, c(0, 7, 3993, 4000)), scalar(x, c(0L, 7L, 3993L, 4000L), 4000L))
  expect_bits(muffle_overflow(select_sum(x, 0:4000))[c(1, 8, 3994, 4001)],
              scalar(x, c(0L, 7L, 3993L, 4000L), 4000L))
  # the table past its top order: every order but the three highest of 300
  y <- x[1:300]
  expect_true(calvorn:::table_costs_less(0:297, 300))
  expect_bits(muffle_overflow(select_sum(y, 0:297))[c(1, 2, 151, 297, 298)],
              scalar(y, c(0L, 1L, 150L, 296L, 297L), 300L))
})

test_that("long vectors: the default n names the limit, an explicit n in range works", {
  skip_if(.Machine$sizeof.pointer < 8, "no long vectors on a 32-bit R")
  long <- 1:2^31  # a compact sequence of 2^31 doubles: no memory to speak of
  too_long <- paste("select_sum(): `x` has 2147483648 elements, more than `n` can count: n is a",
                    "32-bit integer, so at most 2147483647 leading elements are read. Give `n` to",
                    "use that many or fewer.")
  # one order, several (whose fast path tests the count itself), their logarithms
  for (k in list(1, c(1, 2))) for (log in c(FALSE, TRUE)) {
    expect_error(select_sum(long, k, log = log), too_long, fixed = TRUE,
                 class = "calvorn_argument_error")
  }
  expect_bits(checked(select_sum(long, 1, n = 10)), 55)
  expect_bits(checked(select_sum(long, 1, n = 10, log = TRUE)), log(55))  # x[1..n] alone read
  expect_bits(checked(select_sum(long, 0, n = 2147483647)), 1)  # the largest n is taken
  # and so is the longest x by default, on the general path (a classed x) too
  expect_bits(checked(select_sum(structure(1:(2^31 - 1), class = "calvorn_test_long"), 0)), 1)
  # a length n can still count names its length in the message
  expect_error(select_sum(1:(2^31 - 1), 1, n = -1),
               "from 0 to length(x) = 2147483647, not -1.", fixed = TRUE)
  expect_error(select_sum(long, 1, n = 2^31),
               paste("select_sum(): `n` must be a single whole number from 0 to 2147483647",
                     "(n is a 32-bit integer), not 2147483648."),
               fixed = TRUE)
})

test_that("the every-order table reads x as the one-order call does, whatever x's class says", {
  # a class with its own `[[`: both read the vector's own doubles
  doubled <- structure(seq_len(300) / 300, class = "calvorn_test_doubled")
  local_mocked_s3_method <- function(generic, class, method) {
    registerS3method(generic, class, method, envir = globalenv())
  }
  local_mocked_s3_method("[[", "calvorn_test_doubled", function(x, i) 2 * unclass(x)[[i]])
  local_mocked_s3_method("[", "calvorn_test_doubled", function(x, i) 2 * unclass(x)[i])
  expect_bits(select_sum(doubled, 0:300)[c(2, 3, 301)],
              c(select_sum(doubled, 1), select_sum(doubled, 2), select_sum(doubled, 300)))
  expect_bits(select_sum(doubled, 1), Reduce(`+`, seq_len(300) / 300))  # in order, in doubles

  # a class whose length() says more than x holds: the same error on both
  # paths, never NA; an n within what it holds reads it
  liar <- structure(c(2, 3, 5), class = "calvorn_test_liar")
  local_mocked_s3_method("length", "calvorn_test_liar", function(x) 10L)
  says_more <- paste("select_sum(): `x` must be a vector that holds as many elements as its",
                     'length() says, not one with fewer than length(x) = 10, as its class',
                     '"calvorn_test_liar" says: give `n`.')
  expect_error(select_sum(liar, 2), says_more, fixed = TRUE, class = "calvorn_argument_error")
  expect_error(select_sum(liar, 0:3), says_more, fixed = TRUE, class = "calvorn_argument_error")
  expect_error(select_sum(liar, 0:3, n = 4),
               paste("select_sum(): `n` must be a single whole number from 0 to the number of",
                     "elements x holds, not 4: x holds fewer than length(x) = 10, as its class",
                     '"calvorn_test_liar" says.'), fixed = TRUE, class = "calvorn_argument_error")
  expect_bits(select_sum(liar, 2, n = 3), 31)
  empty_liar <- structure(numeric(), class = "calvorn_test_liar")
  expect_error(select_sum(empty_liar, 1, n = 1), "x holds fewer than length(x) = 10", fixed = TRUE)
  expect_bits(select_sum(empty_liar, 0, n = 0), 1)
  expect_bits(select_sum(liar, 0:3, n = 3), c(1, 10, 31, 30))
  # a length() that is no count is x's fault, asked once whether n is given or not
  asked <- 0L
  for (says in list(list(NA_integer_, "NA"), list(NULL, "NULL"), list(-1, "-1"),
                    list("3", 'of type "character"'))) {
    local_mocked_s3_method("length", "calvorn_test_liar", function(x) {
      asked <<- asked + 1L
      says[[1]]
    })
    for (call in list(quote(select_sum(liar, 2)), quote(select_sum(liar, 0:3, n = 2)),
                      quote(select_sum(liar, 2, log = TRUE)))) {
      asked <- 0L
      expect_error(eval(call), paste0("select_sum(): `x` must be a vector whose length() is a ",
                                      'whole number, not an object of class "calvorn_test_liar" ',
                                      "whose length() is ", says[[2]], "."),
                   fixed = TRUE, class = "calvorn_argument_error")
      expect_identical(asked, 1L)
    }
  }

  # logical codes other than 0, 1 and NA (as readBin() or C code make them)
  # are their values to the native coercion, in every path
  codes <- readBin(as.raw(c(2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 128)), "logical",
                   n = 4, size = 4, endian = "little")
  codes <- rep(codes, 20)  # 80 elements: every order takes the table
  every <- select_sum(codes, 0:80)
  expect_bits(every[c(2, 3, 81)], c(select_sum(codes, 1), select_sum(codes, 2), select_sum(codes, 80)))
  expect_bits(select_sum(codes[1:3], 0:3), c(1, 6, 11, 6))
})

test_that("the fast path's checks and the general ones give the same verdicts and messages", {
  general <- function(x, k, n, default_n) {
    if (default_n) n <- length(x)
    calvorn:::check_select_arguments(x, k, n, default_n)
    calvorn:::several_orders(x, k, n)
  }
  # the value or the error, and every warning on the way
  outcome <- function(expr) {
    warned <- character()
    result <- withCallingHandlers(
      tryCatch(list(value = expr), error = function(e) list(message = conditionMessage(e),
                                                            class = class(e))),
      warning = function(w) {
        warned <<- c(warned, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    c(result, list(warnings = warned))
  }
  xs <- list(c(2, 3, 5), 2:4, c(TRUE, NA, FALSE), NULL, numeric(), "a", factor(1:2),
             matrix(c(0.5, 2, 3, 4), 2), c(a = 1, b = 2, c = 4), seq_len(80) / 7)
  ks <- list(2, 2L, 0:3, c(3, 0, 3), 0:80, c(1, NA), -1, 1.5, 1 + 1e-15, 2^31, 2147483647, NA,
             NA_integer_, integer(), "2", TRUE, NaN, Inf, c(2, 2.5), c(1.5, 2.5), c(1, 2^31))
  ns <- list(NULL, 0, 2, 2L, 3, 4, 80, -1, NA, NA_real_, 2.5, 3 - 1e-15, c(1, 2), "3",
             2147483648, structure(2, class = "calvorn_test_count"))
  differ <- character()
  for (a in seq_along(xs)) for (b in seq_along(ks)) for (i in seq_along(ns)) {
    x <- xs[[a]]
    k <- ks[[b]]
    n <- ns[[i]]
    default_n <- i == 1L
    label <- sprintf("x = xs[[%d]], k = ks[[%d]], n = %s", a, b,
                     if (default_n) "the default" else sprintf("ns[[%d]]", i))
    fast <- if (default_n) outcome(select_sum(x, k)) else outcome(select_sum(x, k, n))
    slow <- outcome(general(x, k, n, default_n))
    if (!identical(fast, slow, num.eq = FALSE, single.NA = FALSE)) {
      differ <- c(differ, sprintf("%s: %s against %s", label, format(fast), format(slow)))
    }
  }
  # one expectation for the grid, naming every case that differs
  expect_identical(differ, character())
})

# The vectors R users pass, read where they lie: compact sequences are never
# expanded, integers and logicals never converted whole, and select_sum()
# reads only its first n elements, with the bits of converting first.

test_that("every kind of numeric vector gives the bits of its converted copy", {
  set.seed(13)
  ints <- sample(c(-3:3, NA), 5000, replace = TRUE)
  cases <- list(
    list(x = 1:150, why = "compact integer sequence"),
    list(x = 150:1, why = "compact, descending"),
    list(x = as.double(1:3000) / 1, why = "plain doubles"),
    list(x = as.double(1:150), why = "compact double sequence (the coerced compact one)"),
    list(x = (2^31):(2^31 + 99), why = "compact double sequence beyond the integers"),
    list(x = ints, why = "integers with NA, in memory, read 2048 at a time"),
    list(x = c(TRUE, NA, FALSE, TRUE), why = "logicals with NA"),
    list(x = rep(c(TRUE, TRUE, FALSE), 1000), why = "logicals, more than one region")
  )
  for (case in cases) {
    x <- case$x
    # a converted, ordinary copy: writing an element expands a compact
    # sequence, where arithmetic would also quieten NA's bits on some CPUs
    plain <- as.double(x)
    plain[[1]] <- plain[[1]]
    n <- length(x)
    product <- Reduce(`*`, plain, 1)
    # not a number: the first NA or NaN as it is (R's arithmetic would quieten it)
    if (anyNA(plain)) product <- plain[[match(TRUE, is.na(plain))]]
    expect_bits(checked(mumul(x)), product, label = paste("mumul:", case$why))
    for (k in unique(c(0, 1, 2, 5, n %/% 2, n - 1, n))) {
      m <- min(n, 60)
      expect_bits(native("Rf_select", as.integer(min(k, m)), as.integer(m), x),
                  native("Rf_select", as.integer(min(k, m)), as.integer(m), plain),
                  label = sprintf("select, %s, k = %d of %d", case$why, min(k, m), m))
    }
    expect_bits(native("Rf_select", 3L, as.integer(n), x), native("Rf_select", 3L, as.integer(n), plain),
                label = paste("select over all of it:", case$why))
  }
})

test_that("no vector is expanded or converted whole to read it", {
  skip_if(.Machine$sizeof.pointer < 8, "no long vectors on a 32-bit R")
  seq_1e7 <- 1:1e7
  seq_1e8 <- seq_len(1e8)
  long <- 1:2^31  # 16 GB if it were expanded
  ints <- sample(1e7)
  kib <- 1024
  bounded <- list(
    list(call = quote(mumul(seq_1e7)), want = Inf, bound = 64 * kib),
    list(call = quote(select_sum(seq_1e8, 2, n = 10)), want = 1320, bound = 64 * kib),
    list(call = quote(select_sum(long, 1, n = 10)), want = 55, bound = 64 * kib),
    list(call = quote(select_sum(ints, 1, n = 3)), want = sum(as.double(ints[1:3])),
         bound = 64 * kib),
    list(call = quote(mumul(ints)), want = Inf, bound = 64 * kib)  # not 80 MB of doubles
  )
  for (case in bounded) {
    value <- NULL
    bytes <- peak_bytes(value <- checked(eval(case$call)))
    label <- deparse(case$call)
    expect_bits(value, case$want, label = label)
    expect_lt(bytes, case$bound, label = paste(label, "allocates"))
  }
  for (x in list(seq_1e7, seq_1e8, long)) expect_true(is_compact(x))
})

test_that("a deferred character vector is read element by element, not made whole", {
  # as.character(1:1e6) is deferred: its first name fails, and only that name
  # is made, by the scan and by the search for the failing name (R's own expansion of one element keeps an 8 MB table of slots;
  # every name would be another 60 MB).
  deferred <- as.character(1:1e6)
  value <- NULL
  bytes <- peak_bytes(value <- checked(scan_varname(deferred)))
  expect_bits(value, list(stem = "variable name must begin character", numbers = NA_real_,
                          failed_at = 1L))
  expect_lt(bytes, 16 * 2^20)
})

test_that("other types reach the native routines through R's coercion", {
  expect_bits(suppressWarnings(native("Rf_mumul", c("2", "3"))), 6)
  expect_bits(suppressWarnings(native("Rf_mumul", c("2", "a"))), NA_real_)
  expect_bits(native("Rf_select", 2L, 3L, c("2", "3", "5")), 31)
})

test_that("vectors longer than a part read at once keep their content and rules past it", {
  # The product reads 2^22 elements at a time in place, and a sum read by
  # region 2048 at a time: content that differs along the vector, and the
  # rules for NA and NaN, must hold across those boundaries.
  part <- 2^22
  ones <- rep(1, part)
  cases <- list(
    # (every sum here is a whole number below 2^53: exact, in any order)
    list(c(ones, 2, 3, 5), 30, part + 10, choose(part, 2) + 10 * part + 31,
         "doubles: the next part read where it lies"),
    list(c(rep(0, part - 1), 2, 3, 5), 0, 10, 31, "a part boundary inside the values"),
    list(c(1e308, 10, ones, NA, NaN), NA_real_, NA_real_, NA_real_,
         "overflowed before the part; the first NA after it"),
    list(c(1e308, 10, ones, NaN, NA), NaN, NaN, NaN,
         "overflowed before the part; the first NaN after it"),
    list(c(ones, 0, Inf, 3), NaN, Inf, Inf, "0 * Inf made after the part, no NA in x"),
    list(c(as.integer(ones), 2L, 3L, 5L), 30, part + 10, choose(part, 2) + 10 * part + 31,
         "integers"),
    list(c(as.integer(ones), NA, 3L), NA_real_, NA_real_, NA_real_, "integers: NA after the part")
  )
  for (case in cases) {
    x <- case[[1]]
    expect_bits(checked(mumul(x)), case[[2]], label = paste("mumul:", case[[5]]))
    expect_bits(checked(muffle_overflow(select_sum(x, 1))), case[[3]],
                label = paste("k = 1:", case[[5]]))
    expect_bits(checked(muffle_overflow(select_sum(x, 2))), case[[4]],
                label = paste("k = 2:", case[[5]]))
  }
  # the scanner polls every 2^22 bytes of names: a failure past that point
  names <- paste0("b", seq_len(400000))
  names[[399990]] <- "c1"
  expect_identical(scan_varname(names)$failed_at, 399990L)
  expect_identical(scan_varname(names[-399990])$numbers[399990:399999], as.double(399991:400000))
})

# mumul(): 1.0 * x[1] * x[2] * ..., every product rounded to double.

product_cases <- list(
  list(x = numeric(), want = 1, why = "the empty product"),
  list(x = c(2, 3, 4), want = 24, why = "plain"),
  list(x = c(1e308, 10, 0.1), want = Inf, why = "overflows at the second element, stays Inf"),
  list(x = c(0.1, 10, 1e308), want = 1e308, why = "same elements, no overflow in this order"),
  list(x = c(-1, 0), want = -0, why = "sign of zero kept"),
  list(x = c(NA, NaN), want = NA_real_, why = "first missing value wins"),
  list(x = c(NaN, NA), want = NaN, why = "first missing value wins"),
  list(x = c(0, Inf, NA), want = NaN, why = "the NaN made by 0 * Inf comes first"),
  list(x = c(3, NA, 0, Inf), want = NA_real_, why = "NA before the 0 * Inf"),
  list(x = c(2L, 3L), want = 6, why = "integers give a double"),
  list(x = c(TRUE, TRUE, FALSE), want = 0, why = "logicals give a double"),
  list(x = c(4L, NA, 5L), want = NA_real_, why = "NA_integer_ becomes NA_real_"),
  list(x = c(TRUE, NA), want = NA_real_, why = "NA logical becomes NA_real_"),
  list(x = rep(100000L, 70), want = Inf, why = "integer products overflow the double"),
  list(x = c(rep(100000L, 70), 0L), want = NaN, why = "then Inf * 0"),
  list(x = c(rep(1, 20), NA, rep(2, 20)), want = NA_real_, why = "long enough for memory checkers"),
  list(x = matrix(1:4, 2), want = 24, why = "dimensions ignored")
)

test_that("products match the table, to the bit, through the entry point and mumul()", {
  for (case in product_cases) {
    expect_bits(native("Rf_mumul", case$x), case$want, label = case$why)
    expect_bits(checked(mumul(case$x)), case$want, label = case$why)
  }
})

test_that("zero times infinity is R's NaN in either order, whatever NaN the CPU makes", {
  # x86 makes fff8000000000000, arm64, POWER and Z 7ff8000000000000
  for (x in list(c(Inf, 0), c(0, Inf), c(-Inf, 0), c(0, -Inf, 5), c(2, -Inf, 3, 0, 1))) {
    expect_bits(native("Rf_mumul", x), NaN, label = paste("mumul of", deparse(x)))
  }
})

test_that("the product rounds at every step, as a left fold in R does", {
  set.seed(20261222)
  for (round in 1:50) {
    x <- exp(rnorm(sample(17:200, 1), sd = 3)) * sample(c(-1, 1), 1)
    expect_bits(native("Rf_mumul", x), Reduce(`*`, x, 1), label = paste("round", round))
  }
  big <- c(.Machine$integer.max, -.Machine$integer.max, 3L, 7L, .Machine$integer.max)
  expect_bits(native("Rf_mumul", big), Reduce(`*`, as.double(big), 1))
})

test_that("mumul() takes NULL as the empty product, like prod()", {
  expect_identical(mumul(NULL), 1)
})

test_that("mumul() rejects other types, and no x, with a message naming the type", {
  rejected <- list(
    list(x = "2", type = 'of type "character"'),
    list(x = factor(c("a", "b")), type = 'an object of class "factor"'),
    list(x = list(1, 2), type = 'of type "list"'),
    list(x = 1i, type = 'of type "complex"'),
    list(x = Sys.Date(), type = 'an object of class "Date"')
  )
  for (case in rejected) {
    expect_error(
      mumul(case$x),
      paste0("mumul(): `x` must be a numeric or logical vector, not ", case$type, "."),
      fixed = TRUE, class = "calvorn_argument_error"
    )
  }
  expect_error(mumul(), "mumul(): `x` is missing: give the numbers to multiply, such as c(2, 3, 4).",
               fixed = TRUE, class = "calvorn_argument_error")
})

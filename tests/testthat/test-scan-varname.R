# scan_varname() and the entry point Rf_scanVarname.

msg_empty <- "Length of argument must be larger than 0"
msg_begin <- "variable name must begin character"
msg_end <- "variable end must be numeric part"
msg_stem <- "variable name is different"

# The digits read as the scanner reads them: v <- v * 10 + d, each step
# rounded by R's double arithmetic.
fold_digits <- function(digits) {
  Reduce(function(v, d) v * 10 + d, as.integer(strsplit(digits, "")[[1]]), 0)
}

# names, then the first and second element of the result; NA marks failure.
scan_cases <- list(
  list(c("x1", "x2", "x3"), "x", c(1, 2, 3)),
  list(c("beta10", "beta2"), "beta", c(10, 2)),            # input order, never sorted
  list(c("x1", "x1"), "x", c(1, 1)),                       # repeats accepted
  list(c("x1.5", "x2.25"), "x", c(1.5, 2.25)),
  list("x12.34", "x", 12.34),                              # 1234 / 100
  list("x1.2.3", "x", 12.3),                               # every point resets: 123 / 10
  list("x5.", "x", 5),                                     # a final point divides by 1
  list("x.5", "x.", 5),                                    # a point before the digits is stem
  list("x0", "x", 0),
  list("x007", "x", 7),
  list("x-1", "x-", 1),                                    # a sign is stem; never negative
  list(rawToChar(as.raw(c(0xC3, 0xA9, 0x31))), rawToChar(as.raw(c(0xC3, 0xA9))), 1),
  list(character(), msg_empty, NA_real_),
  list("1x", msg_begin, NA_real_),
  list(c("x1", "2x"), msg_begin, NA_real_),                # tested for every element
  list("a1b", msg_end, NA_real_),
  list("a1b2", msg_end, NA_real_),                         # a second numeric part
  list("x1-", msg_end, NA_real_),
  list(c("a1", "b2"), msg_stem, NA_real_),
  list(c("a1", "ab2"), msg_stem, NA_real_),
  list(c("ab1", "a2"), msg_stem, NA_real_),
  list(c("x1", "y1z"), msg_end, NA_real_),                 # the earlier test decides
  # names without a numeric part are not indexed names
  list("abc", msg_end, NA_real_),
  list(c("x1", ""), msg_end, NA_real_),
  list(c("x1", NA), msg_end, NA_real_),                    # NA reads as "NA"
  list(c("x1", "abc"), msg_end, NA_real_),                 # before the stem comparison
  list(c("", "x1"), msg_end, NA_real_),
  # more than nine decimals: the digits over the exact power of ten
  list("x1.0000000001", "x", 10000000001 / 1e10),
  list("x0.1234567890123456789012", "x", fold_digits("01234567890123456789012") / 1e22),
  list(paste0("x", strrep("9", 20)), "x", from_hex("4415AF1D78B58C41"))
)

test_that("the table of names holds, through the entry point and scan_varname()", {
  for (case in scan_cases) {
    names <- case[[1]]
    want <- list(case[[2]], case[[3]])
    label <- paste(deparse(names), collapse = "")
    got <- native("Rf_scanVarname", names)
    expect_bits(got, want, label = label)
    expect_bits(checked(scan_varname(names)), want, label = label)
  }
})

test_that("values are read by multiply-and-add in doubles, not by a rounding parse", {
  # Beyond 2^53 the repeated fl(fl(v * 10) + d) differs from as.numeric().
  set.seed(1)
  for (round in 1:200) {
    digits <- paste(sample(0:9, sample(1:30, 1), replace = TRUE), collapse = "")
    want <- fold_digits(digits)
    got <- native("Rf_scanVarname", paste0("v", digits))
    expect_bits(got[[2]], want, label = digits)
  }
})

test_that("the stem keeps the first name's encoding mark", {
  utf8 <- enc2utf8("\u00e9t\u00e91")
  latin1 <- iconv(utf8, "UTF-8", "latin1")
  for (name in list(utf8, latin1)) {
    stem <- native("Rf_scanVarname", c(name, name))[[1]]
    expect_identical(Encoding(stem), Encoding(name))
    expect_identical(stem, sub("1$", "", name))
  }
  ascii <- native("Rf_scanVarname", "beta1")[[1]]
  expect_identical(Encoding(ascii), "unknown")
})

test_that("both result shapes are unnamed lists of a string and doubles", {
  ok <- scan_varname(c("b1", "b2"))
  bad <- scan_varname("1b")
  for (res in list(ok, bad)) {
    expect_type(res, "list")
    expect_length(res, 2)
    expect_null(names(res))
    expect_type(res[[1]], "character")
    expect_length(res[[1]], 1)
    expect_type(res[[2]], "double")
  }
  expect_length(ok[[2]], 2)
  expect_length(bad[[2]], 1)
})

test_that("a family of 1e5 names scans, and a bad name stops it", {
  names <- paste0("theta", seq_len(1e5))
  expect_bits(checked(scan_varname(names)), list("theta", as.double(seq_len(1e5))))
  names[50000] <- "theta5x"
  expect_bits(checked(scan_varname(names)), list(msg_end, NA_real_))
})

test_that("other everyday forms of names are taken as a user expects", {
  want <- list("x", c(1, 2))
  forms <- list(
    factor(c("x1", "x2")),
    list("x1", "x2"),
    list(factor("x1"), "x2"),
    data.frame(x1 = 1, x2 = 2),
    matrix(c("x1", "x2"), 1),
    c(a = "x1", b = "x2")
  )
  for (form in forms) expect_bits(scan_varname(form), want, label = deparse(form))
  expect_bits(scan_varname(NULL), list(msg_empty, NA_real_))
  expect_bits(scan_varname(1:2), list(msg_begin, NA_real_))  # numbers are not names
  expect_error(scan_varname(list("x1", c("x2", "x3"))), "one name per element")
  expect_error(scan_varname(sum), "`names` must be a character vector")
})

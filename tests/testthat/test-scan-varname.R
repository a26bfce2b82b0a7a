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
  list("x1:", msg_end, NA_real_),                          # ':' and '/' border the digits
  list("x1/", msg_end, NA_real_),
  list(c("x:1", "x:2"), "x:", c(1, 2)),
  list(c("x/9", "x/0"), "x/", c(9, 0)),
  list(c("a1", "b2"), msg_stem, NA_real_),
  list(c("a1", "ab2"), msg_stem, NA_real_),
  list(c("ab1", "a2"), msg_stem, NA_real_),
  list(c("x1", "y1z"), msg_end, NA_real_),                 # the earlier test decides
  list(c("x1", "x2y0"), msg_end, NA_real_),                # a later member's end, wherever a 0 is
  list(c("x1", "x2y"), msg_end, NA_real_),                 # one byte past a later member's digits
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

# What scan_varname() gives for names whose entry point result is `scanned`:
# the two named, and where it fails the first prefix of the names that fails.
as_named_result <- function(scanned, names) {
  failed_at <- NA_integer_
  if (anyNA(scanned[[2]]) && length(names) > 0) {
    failed_at <- Position(function(i) anyNA(native("Rf_scanVarname", names[seq_len(i)])[[2]]),
                          seq_along(names))
  }
  list(stem = scanned[[1]], numbers = scanned[[2]], failed_at = failed_at)
}

test_that("the table of names holds, through the entry point and scan_varname()", {
  for (case in scan_cases) {
    names <- case[[1]]
    want <- list(case[[2]], case[[3]])
    label <- paste(deparse(names), collapse = "")
    got <- native("Rf_scanVarname", names)
    expect_bits(got, want, label = label)
    expect_bits(checked(scan_varname(names)), as_named_result(want, names), label = label)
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

test_that("more than 308 decimals read correctly rounded, never as NaN", {
  # Ten to the power of 309 or more decimals overflows the divisor; only
  # there the numeric part is converted, correctly rounded, with the last
  # point as the decimal point. Up to 308 the fold and the division stand.
  zeros <- function(n) strrep("0", n)
  divisor_308 <- Reduce(function(d, i) d * 10, seq_len(308), 1)
  midpoint <- "1.00000000000000011102230246251565404236316680908203125"  # 1 + 2^-53
  long_cases <- list(
    list(paste0("x1.", zeros(330), "1"), "3FF0000000000000"),    # was Inf / Inf = NaN
    list(paste0("x0.", strrep("9", 310)), "3FF0000000000000"),   # was NaN
    list(paste0("x0.", zeros(308), "1"), "0000B8157268FDAF"),    # 1e-309, was 1 / Inf = 0
    list(paste0("x0.", zeros(320), "123"), "00000000000000F9"),  # 1.23e-321, subnormal
    list(paste0("x1.2.", zeros(400)), "4028000000000000"),       # last point only: 12
    list(paste0("x0.", zeros(400)), "0000000000000000"),         # no digit but zeros: 0
    list(paste0("x", strrep("9", 400), ".", strrep("9", 309)), "7FF0000000000000"),  # 1e400
    # past 800 significant digits only whether the rest is zero matters
    list(paste0("x", midpoint, zeros(900), "1"), "3FF0000000000001"),  # above the tie: up
    list(paste0("x", midpoint, zeros(900)), "3FF0000000000000"),       # the tie: to even
    list(paste0("x", midpoint, zeros(900), "1", zeros(50)), "3FF0000000000001"),  # zeros after it
    # leading zeros are no significant digits, however many
    list(paste0("x", zeros(900), "12.", zeros(400)), "4028000000000000"),
    list(paste0("x", zeros(1000), midpoint, zeros(900), "1"), "3FF0000000000001")
  )
  for (case in long_cases) {
    label <- sprintf("%s (%d bytes)", substr(case[[1]], 1, 12), nchar(case[[1]]))
    expect_bits(native("Rf_scanVarname", case[[1]]), list("x", from_hex(case[[2]])),
                label = label)
  }
  # unchanged: 308 decimals fold and divide; digits that overflow stay Inf
  expect_bits(native("Rf_scanVarname", paste0("x0.", zeros(307), "1"))[[2]], 1 / divisor_308)
  expect_bits(native("Rf_scanVarname", paste0("x", strrep("9", 320), ".5"))[[2]], Inf)
  # as a later member of a family: the stem is kept, the number read
  family <- c("x1", paste0("x1.", zeros(330), "1"), "x3")
  expect_bits(checked(scan_varname(family))$numbers, c(1, 1, 3))
})

test_that("a later name reads the same wherever it stands in a long family", {
  # Later names are scanned in a loop of their own (a fast path for the stem
  # and up to 15 digits, the full rules otherwise) that looks ahead 16 names;
  # each must give what it gives as the second of two names.
  later <- c("beta123456789012345", "beta1234567890123456", "beta1.5", "beta007",
             "bet", "beta", "betax1", "beta1x", "alpha1", "", "beta1.", "betb1")
  for (name in later) {
    alone <- native("Rf_scanVarname", c("beta1", name))
    for (at in c(2, 16, 17, 18, 40)) {
      names <- paste0("beta", 1:40)
      names[at] <- name
      want <- alone
      if (!anyNA(alone[[2]])) {
        want[[2]] <- as.double(1:40)
        want[[2]][at] <- alone[[2]][[2]]
      }
      expect_bits(native("Rf_scanVarname", names), want, label = sprintf("%s at %d", name, at))
    }
  }
})

test_that("a deferred vector of names is scanned as it is", {
  # as.character() of a sequence is an ALTREP vector; its first name fails
  # without the rest being made.
  expect_bits(native("Rf_scanVarname", as.character(1:1e6)), list(msg_begin, NA_real_))
  # "-1", "-2", ...: a family with the stem "-", read element by element.
  expect_bits(native("Rf_scanVarname", as.character(-(1:1000))), list("-", as.numeric(1:1000)))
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

test_that("the result names its parts, and a failure carries a missing number and a position", {
  ok <- scan_varname(c("b1", "b2"))
  expect_identical(ok, list(stem = "b", numbers = c(1, 2), failed_at = NA_integer_))
  expect_identical(list(ok[[1]], ok[[2]]), list("b", c(1, 2)))  # read by position as before
  # where each message's first name stands; failure is anyNA(numbers)
  failures <- list(
    list(names = character(), message = msg_empty, at = NA_integer_),
    list(names = "1b", message = msg_begin, at = 1L),
    list(names = c("b1", "b2", "b", "c4"), message = msg_end, at = 3L),
    list(names = c("b1", "b2", "c3", "b"), message = msg_stem, at = 3L),
    list(names = c(paste0("b", 1:999), "9"), message = msg_begin, at = 1000L),
    list(names = c("b1", "2b"), message = msg_begin, at = 2L)
  )
  for (case in failures) {
    label <- paste(deparse(case$names), collapse = "")
    res <- checked(scan_varname(case$names))
    expect_true(anyNA(res$numbers), label = label)
    expect_identical(res, list(stem = case$message, numbers = NA_real_, failed_at = case$at),
                     label = label)
  }
  # the position wherever the failure stands in a family, by both halves
  for (at in c(2, 3, 511, 512, 513, 1023, 1024)) {
    names <- paste0("b", 1:1024)
    names[at] <- "c1"
    expect_identical(scan_varname(names)$failed_at, as.integer(at), label = paste("at", at))
  }
})

test_that("other everyday forms of names are taken as a user expects", {
  want <- list(stem = "x", numbers = c(1, 2), failed_at = NA_integer_)
  forms <- list(
    factor(c("x1", "x2")),
    list("x1", "x2"),
    list(factor("x1"), "x2"),
    names(data.frame(x1 = 1, x2 = 2)),
    matrix(c("x1", "x2"), 1),
    structure(c("x1", "x2"), class = "noquote"),
    c(a = "x1", b = "x2")
  )
  for (form in forms) expect_bits(scan_varname(form), want, label = deparse(form))
  # a class whose length(), `[` and c() say otherwise than its strings: the
  # failing name is found among the strings the scanner read
  lying <- structure(c("x1", "x2", "y3", "x4"), class = "calvorn_test_names")
  registerS3method("[", "calvorn_test_names", function(x, i) structure("x9", class = class(x)))
  registerS3method("c", "calvorn_test_names", function(...) "x1")
  registerS3method("length", "calvorn_test_names", function(x) 1L)
  expect_identical(scan_varname(lying)$failed_at, 3L)
  expect_bits(scan_varname(NULL), list(stem = msg_empty, numbers = NA_real_, failed_at = NA_integer_))
  expect_bits(scan_varname(1:2)$stem, msg_begin)  # numbers are not names
  # each message names the function, the argument, what it takes and what it got
  bad <- list(
    list(names = list("x1", c("x2", "x3")),
         message = "scan_varname(): `names[[2]]` must be a single name, not 2 values."),
    list(names = list("x1", list("x2")),
         message = 'scan_varname(): `names[[2]]` must be a single name, not of type "list".'),
    list(names = list("x1", list("x2", "x3")),
         message = 'scan_varname(): `names[[2]]` must be a single name, not of type "list".'),
    list(names = sum,
         message = 'scan_varname(): `names` must be a character vector, not of type "builtin".'),
    list(names = new.env(),
         message = 'scan_varname(): `names` must be a character vector, not of type "environment".'),
    # values, not names: a data frame's columns, dates
    list(names = data.frame(x1 = 1, x2 = 2),
         message = 'scan_varname(): `names` must be a character vector, not an object of class "data.frame".'),
    list(names = as.Date("2027-01-04"),
         message = 'scan_varname(): `names` must be a character vector, not an object of class "Date".')
  )
  if (.Machine$sizeof.pointer >= 8) {
    # a length past what %d prints, as a compact sequence
    bad <- c(bad, list(list(
      names = list("x1", 1:(2^31 + 1)),
      message = "scan_varname(): `names[[2]]` must be a single name, not 2147483649 values.")))
  }
  for (case in bad) {
    expect_error(scan_varname(case$names), case$message, fixed = TRUE,
                 class = "calvorn_argument_error")
  }
  expect_error(scan_varname(), paste("scan_varname(): `names` is missing: give the names to scan,",
                                     'such as c("beta1", "beta2").'), fixed = TRUE,
               class = "calvorn_argument_error")
})

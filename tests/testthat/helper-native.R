# Every call into the native library in these tests goes through `native()`
# (the entry points by name) or `checked()` (the package's R functions). Both
# fail the test when the call leaves R's protection stack unbalanced: R then
# prints "Warning: stack imbalance in '.Call', ..." on stderr, which is not a
# warning condition, so it has to be captured to be seen. `native()` also
# fails when the call changed any of its arguments.
#
# With CALVORN_GCTORTURE=1 in the environment every such call runs under
# gctorture(TRUE), so an object used while unprotected is collected under it.

torture <- identical(Sys.getenv("CALVORN_GCTORTURE"), "1")

checked <- function(expr) {
  value <- NULL
  run <- function() {
    if (torture) {
      gctorture(TRUE)
      on.exit(gctorture(FALSE))
    }
    value <<- expr
  }
  stderr <- utils::capture.output(run(), type = "message")
  imbalance <- grep("stack imbalance", stderr, value = TRUE)
  if (length(imbalance) > 0) {
    testthat::fail(paste("the call unbalanced R's protection stack:", imbalance[[1]]))
  }
  value
}

native <- function(entry, ...) {
  args <- list(...)
  before <- lapply(args, serialize, connection = NULL)
  value <- checked(do.call(.Call, c(list(entry), args, list(PACKAGE = "calvorn"))))
  if (!identical(lapply(args, serialize, connection = NULL), before)) {
    testthat::fail(paste(entry, "changed its arguments"))
  }
  # Rf_select's attribute "range" and class (what its recursion did past
  # double's range) are tested apart: here the sum's bits alone
  if (identical(entry, "Rf_select")) attributes(value) <- NULL
  value
}

# Equality to the bit: tells NA from NaN, 0 from -0, and one NaN's sign and
# payload from another's.
expect_bits <- function(object, expected, label = NULL) {
  if (is.null(label)) label <- paste(deparse(substitute(object)), collapse = " ")
  testthat::expect(
    identical(object, expected, num.eq = FALSE, single.NA = FALSE),
    sprintf("%s is %s, not %s", label, hex(object), hex(expected))
  )
  invisible(object)
}

# The bits of doubles, for messages.
hex <- function(x) {
  if (!is.double(x)) return(paste(format(x), collapse = " "))
  if (length(x) == 0) return("numeric(0)")
  raw <- writeBin(as.double(x), raw(), endian = "big")
  words <- split(as.character(raw), rep(seq_along(x), each = 8))
  paste(vapply(words, paste, "", collapse = ""), collapse = " ")
}

# A double from its 16 hex digits, big-endian.
from_hex <- function(digits) {
  bytes <- substring(digits, seq(1, 15, 2), seq(2, 16, 2))
  readBin(as.raw(strtoi(bytes, 16L)), "double", endian = "big")
}

# The most R heap memory (vector cells, in bytes) in use while `expr` ran,
# beyond what was in use when it started: the garbage collector's high-water
# mark, reset just before.
peak_bytes <- function(expr) {
  before <- gc(reset = TRUE)[2, "used"]
  force(expr)
  (gc()[2, "max used"] - before) * 8
}

# Whether R still holds x as a compact sequence (not expanded).
is_compact <- function(x) {
  any(grepl("(compact)", utils::capture.output(.Internal(inspect(x))), fixed = TRUE))
}

# The value of expr with the warning of sums past double's range muffled,
# for tests whose sums overflow on purpose.
muffle_overflow <- function(expr) {
  withCallingHandlers(expr, calvorn_overflow_warning = function(w) invokeRestart("muffleWarning"))
}

# Whether this processor keeps its floating-point flags, which tell the
# native sum that it left double's normal range: valgrind's emulated one
# keeps none, and the native route's warnings of bits lost are then unseen.
flags_kept <- function() {
  is.null(attributes(.Call("Rf_select", 1L, 1L, 1, PACKAGE = "calvorn")))
}

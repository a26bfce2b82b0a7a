#' Split indexed variable names into their stem and their numbers
#'
#' `scan_varname()` takes names meant to form one indexed family, such as
#' `beta1`, `beta2`, `beta3`: a common stem followed by a numeric part. It
#' checks them in order and returns either the stem with the number of every
#' name, or the message for the first name that does not fit.
#'
#' The stem is every byte before a name's first digit (so a point or a minus
#' sign before the digits belongs to the stem: `x-1` has the stem `"x-"` and
#' the number 1; numbers are never negative). The numeric part runs from the
#' first digit to the end and may hold only digits and points. Its digits are
#' read as one decimal integer, by repeated multiply-by-ten-and-add in
#' doubles, and divided by ten to the number of digits after the last point:
#' `x12.34` gives 12.34, `x1.2.3` gives 12.3 and `x5.` gives 5. With more
#' than 308 digits after the last point ten to their number is no longer a
#' double; such a numeric part is read instead as a correctly rounded decimal
#' number (its last point the decimal point), so a name that fits never
#' yields `NA` or `NaN`. Names may repeat, and the numbers keep the input
#' order.
#'
#' The fold is exact up to 15 significant digits. Beyond that it rounds at
#' every step, so it is not a correctly rounded reading: `x12345678901234567`
#' can differ from `as.numeric("12345678901234567")` by 1 to 7 units in the
#' last place. That is the value the fold gives, the same on every platform.
#'
#' Stems are compared byte for byte, as R holds them: the same text in two
#' encodings (say `"été1"` in UTF-8 and in latin1) is two different
#' stems. Convert the names with [enc2utf8()] first to compare them as text.
#' A long family answers an interrupt (Ctrl-C) within milliseconds, as R's
#' own loops do.
#'
#' The tests are made name by name, in this order, and the first failure ends
#' the scan with its message:
#' \describe{
#'   \item{`"Length of argument must be larger than 0"`}{there are no names.}
#'   \item{`"variable name must begin character"`}{a name starts with a
#'     digit.}
#'   \item{`"variable end must be numeric part"`}{a name has no digit at all
#'     (this includes `""` and `NA`), or has a byte other than a digit or a
#'     point after its first digit, as in `a1b` or `x1-`.}
#'   \item{`"variable name is different"`}{a name's stem differs from the
#'     first name's.}
#' }
#' The scan never signals an error for the names themselves; only names in
#' a form it cannot take (a list holding a vector, an environment), or none
#' given, are errors, of class `calvorn_argument_error` (see
#' [calvorn-package]). A success never
#' carries a missing number, so `anyNA(res$numbers)` tells a failure from a
#' success.
#'
#' @param names The names: a character vector, or a factor, a list of single
#'   strings or any other atomic vector that is not an object of another
#'   class (converted with `as.character()` semantics). `NULL` is an empty
#'   family. A data frame is refused, as are dates and other classed values:
#'   give `names(df)` to scan a data frame's column names.
#' @return A list of three:
#' \describe{
#'   \item{`stem`}{on success the stem, a character string carrying the first
#'     name's encoding mark; on failure the message, a character string.}
#'   \item{`numbers`}{on success a double vector with the number of every
#'     name, in input order, none of them missing; on failure `NA_real_`.}
#'   \item{`failed_at`}{on failure the position of the first name that does
#'     not fit; `NA` on success and for an empty family.}
#' }
#' `res[[1]]` and `res[[2]]` are the stem and the numbers, as in earlier
#' versions, which returned an unnamed list of these two.
#' @examples
#' scan_varname(c("beta1", "beta2", "beta10"))
#' scan_varname(c("x1.5", "x2.25"))
#' scan_varname(paste0("theta", 1:3))
#' # each message
#' scan_varname(character())
#' scan_varname(c("x1", "2x"))
#' scan_varname("a1b")
#' scan_varname(c("a1", "b2"))
#' # success or failure
#' res <- scan_varname(c("x1", "x2", "y3"))
#' if (anyNA(res$numbers)) message("name ", res$failed_at, ": ", res$stem)
#' @export
scan_varname <- function(names) {
  if (missing(names)) {
    missing_argument("scan_varname", "names", 'the names to scan, such as c("beta1", "beta2")')
  }
  names <- as_name_vector(names)
  # A classed character vector is read as its strings, as the scanner reads
  # it: the search for the first failing name takes its length and pieces
  # and joins them, and a class's own length(), `[` and c() may answer
  # otherwise.
  if (is.object(names)) names <- unclass(names)
  scanned <- .Call(.c_scan_varname, names)
  failed <- length(names) > 0L && scan_failed(scanned)
  list(stem = scanned[[1L]], numbers = scanned[[2L]],
       failed_at = if (failed) first_failing_name(names) else NA_integer_)
}

# Whether the scanner's result is a failure: its numbers are then NA_real_,
# and a success never carries a missing number.
scan_failed <- function(scanned) is.na(scanned[[2L]][[1L]])

# Where a family that fails fails. Each name is tested on its own against the
# first name's stem, so with the first name sound, the first failure lies in
# names[lo..hi] exactly when the first name followed by those names fails.
# Windows that double from the start find it in time proportional to its
# position, and halving the window that fails pins it down; the scanner's own
# tests decide every step, so nothing here restates them.
first_failing_name <- function(names) {
  fails <- function(family) scan_failed(.Call(.c_scan_varname, family))
  if (fails(names[1L])) return(1L)
  count <- as.double(length(names))
  lo <- 2
  width <- 1
  repeat {
    if (lo > count) return(NA_integer_)  # names that failed once and not again
    hi <- min(lo + width - 1, count)
    if (fails(c(names[1L], names[lo:hi]))) break
    lo <- hi + 1
    width <- 2 * width
  }
  while (lo < hi) {
    mid <- floor((lo + hi) / 2)
    if (fails(c(names[1L], names[lo:mid]))) hi <- mid else lo <- mid + 1
  }
  if (lo <= .Machine$integer.max) as.integer(lo) else lo
}

# The everyday forms a set of names arrives in, brought to a plain vector the
# scanner takes as it is.
as_name_vector <- function(names) {
  if (is.null(names)) return(character())
  if (is.factor(names)) return(as.character(names))
  # an object of another class (a data frame, dates, times) holds values,
  # not names: its text would be whatever as.character() makes of them
  if (is.object(names) && !is.character(names)) {
    argument_error("scan_varname", "names", "a character vector", describe_value(names))
  }
  if (is.list(names)) {
    bad <- match(FALSE, vapply(names, function(e) is.atomic(e) && length(e) == 1L, NA))
    if (!is.na(bad)) {
      e <- names[[bad]]
      # counts as doubles: a long vector's length is past what %d prints
      given <- if (is.atomic(e) && length(e) != 1L) {
        sprintf("%.0f values", as.double(length(e)))
      } else {
        describe_value(e)
      }
      argument_error("scan_varname", sprintf("names[[%.0f]]", as.double(bad)), "a single name",
                     given)
    }
    return(vapply(names, as.character, ""))
  }
  if (!is.atomic(names)) {
    argument_error("scan_varname", "names", "a character vector", describe_value(names))
  }
  names
}

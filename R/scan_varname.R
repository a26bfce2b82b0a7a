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
#' last place. That is the specified value, the same on every platform.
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
#' The scan never signals an error for the names themselves: test the second
#' element of the result with `is.na()` to tell failure from success.
#'
#' @param names The names: a character vector, or a factor, a list of single
#'   strings, a data frame (whose column names are scanned) or any other
#'   atomic vector (converted with `as.character()` semantics). `NULL` is an
#'   empty family.
#' @return An unnamed list of two elements. On success: the stem, a character
#'   string carrying the first name's encoding mark, and a double vector with
#'   the number of every name, in input order. On failure: the message, a
#'   character string, and `NA_real_`.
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
#' res <- scan_varname(c("x1", "y2"))
#' if (anyNA(res[[2]])) message("not one family: ", res[[1]])
#' @export
scan_varname <- function(names) {
  .Call(.c_scan_varname, as_name_vector(names))
}

# The everyday forms a set of names arrives in, brought to a plain vector the
# scanner takes as it is.
as_name_vector <- function(names) {
  if (is.null(names)) return(character())
  if (is.data.frame(names)) return(names(names))
  if (is.factor(names)) return(as.character(names))
  if (is.list(names)) {
    single <- vapply(names, function(e) is.atomic(e) && length(e) == 1L, NA)
    if (!all(single)) {
      stop("`names` as a list must hold one name per element.", call. = FALSE)
    }
    return(vapply(names, as.character, ""))
  }
  if (!is.atomic(names)) {
    stop(not_a_vector_message("names", "a character vector", names), call. = FALSE)
  }
  names
}

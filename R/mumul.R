#' Product of a vector's elements, strictly left to right in doubles
#'
#' `mumul(x)` multiplies the elements of `x` one after the other, starting
#' from 1, and rounds every partial product to double precision:
#' `((1 * x[1]) * x[2]) * ...`. The result is therefore the same to the bit on
#' every platform and compiler.
#'
#' [prod()] differs: on most platforms it accumulates in extended (long
#' double) precision and rounds only once at the end, so its result depends
#' on the platform and can differ in the last bits, and an intermediate
#' overflow that `mumul()` keeps can vanish. For example
#' `prod(c(1e308, 10, 0.1))` is `1e308` where `mumul()` gives `Inf`, because
#' `1e308 * 10` already overflows a double.
#'
#' Nothing is skipped: `NA`, `NaN`, infinities and zeros enter the products
#' like any other double. When the result is not a number it is the first
#' one met in order: an `NA` followed by a `NaN` gives `NA`, a `NaN` followed
#' by an `NA` gives `NaN`, each with the bits it has in `x`, and a zero
#' together with an infinity gives R's `NaN`, with the same bits on every
#' platform (processors differ in the sign of the NaN they make there).
#' Integer and logical vectors are converted to double element by element,
#' `NA` to `NA_real_`, without a converted copy, and a compact sequence such
#' as `1:1e7` is read a region at a time, never expanded: the call allocates
#' nothing but its result. A long vector is multiplied in full; such a call
#' answers an interrupt (Ctrl-C) within milliseconds, as R's own loops do.
#'
#' @param x A numeric (double or integer) or logical vector, or `NULL` (the
#'   empty product, as for [prod()]). Attributes such as dimensions are
#'   ignored. Any other type, a factor or a date, or no `x` at all, is an
#'   error of class `calvorn_argument_error` (see [calvorn-package]).
#' @return A double vector of length 1: the product, or `1` for an empty `x`.
#' @seealso [prod()]
#' @examples
#' mumul(c(2, 3, 4))
#' mumul(numeric())          # the empty product
#' mumul(c(2L, 3L))          # a double, 6
#' mumul(c(1e308, 10, 0.1))  # Inf: the running product overflows at 10
#' prod(c(1e308, 10, 0.1))   # 1e308 where prod() keeps extra precision
#' mumul(c(NA, NaN))         # NA: the first missing value in order wins
#' mumul(c(NaN, NA))         # NaN
#' @export
mumul <- function(x) {
  if (missing(x)) numbers_required()
  if (!is.numeric(x) && !is.logical(x) && !is.null(x)) {
    argument_error("mumul", "x", "a numeric or logical vector", describe_value(x))
  }
  .Call(.c_mumul, x)
}

# The message for a missing `x`.
numbers_required <- function() {
  missing_argument("mumul", "x", "the numbers to multiply, such as c(2, 3, 4)")
}

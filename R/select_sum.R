#' Elementary symmetric sum of order k
#'
#' `select_sum(x, k, n)` is the elementary symmetric sum of order `k` over
#' the first `n` elements of `x`: the sum, over every way of choosing `k` of
#' `x[1], ..., x[n]`, of the product of the chosen elements. Order 0 is 1,
#' order 1 the sum, order `n` the product, and any order above `n` is 0.
#'
#' The value is defined by the recursion
#' \deqn{e(0, n) = 1,\quad e(k, n) = 0 \textrm{ for } k > n,}{e(0, n) = 1, e(k, n) = 0 for k > n,}
#' \deqn{e(k, n) = e(k-1, n-1) x_n + e(k, n-1),}{e(k, n) = e(k-1, n-1) * x[n] + e(k, n-1),}
#' with the product rounded to double before the sum is formed and the sum
#' rounded, never fused into one multiply-add. The result is that function of
#' `k`, `n` and `x` to the bit, on every platform, but it is computed without
#' recursion: one pass over the elements keeps a row of `min(k, n - k) + 1`
#' partial sums, so the cost is `k * (n - k + 1)` multiply-adds and the memory
#' a few bytes per order, whatever `n` is.
#'
#' Elements after the `n`-th are not read. `NA`, `NaN` and infinities enter
#' the arithmetic like any other double. When the sum is not a number it is
#' the first of `x[1], ..., x[n]` that is `NA` or `NaN`, as it is (so
#' `c(NA, NaN)` gives `NA` and `c(NaN, NA)` gives `NaN`, at every `k` and on
#' every platform), or `NaN` when no element is one and the arithmetic made
#' it (`0 * Inf`, `Inf - Inf`).
#'
#' @param x A numeric vector.
#' @param k The order: a single non-negative whole number.
#' @param n How many leading elements of `x` to use: a single whole number
#'   from 0 to `length(x)`. Defaults to all of them.
#' @return A double vector of length 1. Called through `.Call("Rf_select",
#'   k, n, x, PACKAGE = "calvorn")` with arguments outside these limits, the
#'   routine returns `NA_real_` (an empty or negative `k`, an empty or missing
#'   `n`, or `n > length(x)`); a negative `n` gives 1 for `k = 0` and 0
#'   otherwise.
#' @seealso `psychotools::elementary_symmetric_functions()`, which computes
#'   every order at once from item difficulties.
#' @examples
#' x <- c(2, 3, 5)
#' select_sum(x, 1)  # 2 + 3 + 5
#' select_sum(x, 2)  # 2*3 + 2*5 + 3*5 = 31
#' select_sum(x, 3)  # 2*3*5
#' select_sum(x, 2, n = 2)  # only the first two elements: 6
#' select_sum(x, 4)  # 0: no way to choose 4 of 3
#' sprintf("%a", select_sum(c(0.1, 0.2, 0.3, 0.4), 2))  # the recursion's bits
#' @export
select_sum <- function(x, k, n = length(x)) {
  if (!is.numeric(x)) {
    stop(not_a_vector_message("x", "a numeric vector", x), call. = FALSE)
  }
  if (!is_whole_number(k) || k < 0) {
    stop("`k` must be a single non-negative whole number.", call. = FALSE)
  }
  if (!is_whole_number(n) || n < 0 || n > length(x)) {
    stop(sprintf("`n` must be a single whole number from 0 to length(x) = %.0f.",
                 as.numeric(length(x))), call. = FALSE)
  }
  .Call(.c_select, k, n, x)
}

# A single, finite, integral number that fits in a C int.
is_whole_number <- function(v) {
  is.numeric(v) && length(v) == 1L && !is.object(v) && !is.na(v) &&
    abs(v) <= .Machine$integer.max && v == trunc(v)
}

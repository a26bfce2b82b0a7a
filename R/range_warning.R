# The warning of sums that left double's normal range, of class
# calvorn_overflow_warning: one a call, naming the orders and what happened.
#
# A sum's attribute "range" holds, per order, what its recursion did, as
# bits: 1, a product or sum overflowed; 2, a product fell below the smallest
# normal double, so bits may have been lost; 4, not known, where the
# processor keeps no flags, as under valgrind; 8, an element of x[1..n] is
# not finite, so that the sum is not finite by itself. The native routine
# reads the first three from the processor's flags, and the fourth from x
# where a sum that left the range came out not finite; the table reads them from its bounds. The
# sums keep the recursion's bits either way. Where nothing is known, a sum
# that is not finite is taken to have overflowed, as before the flags were
# read, and a loss of bits below the normal range goes unseen. A native
# sum that carries the attribute is also of class "calvorn_range", so that
# a caller tells it by is.object().

# The smallest normal double (about 2.2e-308).
smallest_normal <- 2^-1022

# The sums without their attribute, after one warning if it says anything.
range_checked <- function(sums, orders) {
  events <- attr(sums, "range", exact = TRUE)
  attributes(sums) <- NULL
  if (!is.null(events) && any(events != 0L)) warn_of_range(orders, sums, events)
  sums
}

# "the sum of order 5 is Inf", or "3 sums, the first of order 5, are ...":
# what one sum is or what several are, as `is` and `are` say it.
orders_that <- function(orders, is, are) {
  if (length(orders) == 1L) return(sprintf("the sum of order %.0f %s", as.double(orders), is))
  sprintf("%.0f sums, the first of order %.0f, %s", as.double(length(orders)),
          as.double(orders[[1L]]), are)
}

# Whether a native sum that is NA or NaN is an element's own (the native
# routine's rule for it applied) rather than an overflow's: no flag was
# raised, or x[1..n] holds an element that is not finite.
element_not_a_number <- function(sum) {
  events <- attr(sum, "range", exact = TRUE)
  is.null(events) || events >= 8L
}

# What the warning says of each kind of event, after what happened, and
# its class.
past_range <- ": past the range of a double, though every element of x[1..n] is finite"
below_normal <- ": partial sums of the recursion fell below the smallest normal double (2.2e-308)"
range_hint <- paste(". log = TRUE gives the logarithms of the sums, with an exponent that",
                    "neither overflows nor underflows.")
range_warning_class <- c("calvorn_overflow_warning", "warning", "condition")

# One warning for the orders whose events are not 0. An element that is not
# finite makes every sum of order 1 or more not finite by itself, and then
# nothing is said. A loop may muffle this warning at every call, so it is
# built with few steps (one order, the loop's case, with scalar tests and
# one sprintf()): R's own warning() of a condition is most of its cost.
warn_of_range <- function(orders, sums, events) {
  if (length(events) == 1L) return(warn_of_one(orders, sums, events))
  if (any(events >= 8L)) return(invisible())
  # an NA sum is an NA element's, by the rule for sums that are not numbers
  if (anyNA(sums) && any(is.na(sums) & !is.nan(sums))) return(invisible())
  over <- events %% 2L == 1L | (events >= 4L & !is.finite(sums))
  under <- events %% 4L >= 2L
  said <- NULL
  if (any(over)) {
    s <- sums[over]
    is <- if (is.nan(s[[1L]])) "is NaN" else if (s[[1L]] > 0) "is Inf" else "is -Inf"
    are <- if (all(is.nan(s))) "are NaN" else if (any(is.nan(s))) "are infinite or NaN" else
      "are infinite"
    said <- paste0(orders_that(orders[over], is, are), past_range)
  }
  if (any(under)) {
    is <- if (isTRUE(sums[under][[1L]] == 0)) "is 0 and may have lost bits" else "may have lost bits"
    lost <- paste0(orders_that(orders[under], is, "may have lost bits"), below_normal)
    said <- if (is.null(said)) lost else paste0(said, "; ", lost)
  }
  if (!is.null(said)) signal_range(said)
}

# The same for one order.
warn_of_one <- function(order, sum, event) {
  if (event >= 8L || (is.na(sum) && !is.nan(sum))) return(invisible())
  said <- NULL
  if (event %% 2L == 1L || (event >= 4L && !is.finite(sum))) {
    said <- sprintf("the sum of order %.0f %s%s", as.double(order),
                    if (is.nan(sum)) "is NaN" else if (sum > 0) "is Inf" else "is -Inf", past_range)
  }
  if (event %% 4L >= 2L) {
    lost <- sprintf("the sum of order %.0f %s%s", as.double(order),
                    if (isTRUE(sum == 0)) "is 0 and may have lost bits" else "may have lost bits",
                    below_normal)
    said <- if (is.null(said)) lost else paste0(said, "; ", lost)
  }
  if (!is.null(said)) signal_range(said)
}

signal_range <- function(said) {
  condition <- list(message = paste0("select_sum(): ", said, range_hint), call = NULL)
  class(condition) <- range_warning_class
  warning(condition)
}

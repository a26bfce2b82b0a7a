# The warning of sums that left double's normal range, of class
# calvorn_overflow_warning: one a call, naming the orders and what happened.
#
# A sum's attribute "range" holds, per order, what its recursion did (1: a
# product or sum overflowed; 2: a product fell below the smallest normal
# double, so bits may have been lost; 3: both; 4: not known, where the
# processor keeps no flags, as under valgrind), as the native routine reads
# it from the processor's flags and the table from its bounds. The sums keep
# the recursion's bits either way. Where nothing is known, a sum that is not
# finite is taken to have overflowed, as before the flags were read, and a
# loss of bits below the normal range goes unseen.

# The smallest normal double (about 2.2e-308).
smallest_normal <- 2^-1022

# The sums without their attribute, after one warning if it says anything.
range_checked <- function(sums, x, orders, n) {
  events <- attr(sums, "range", exact = TRUE)
  attributes(sums) <- NULL
  if (!is.null(events) && any(events != 0L)) warn_of_range(x, orders, n, sums, events)
  sums
}

# Whether x[1..n] holds an element that is not finite, read in pieces, so a
# long x is never copied whole.
holds_non_finite <- function(x, n) {
  piece <- 2^20
  from <- 1
  while (from <= n) {
    to <- min(n, from + piece - 1)
    # x's own elements as the native routine reads them (an ALTREP class's
    # min() or max() could answer otherwise), then min() and max(), NA or
    # NaN where an element is (range() copies the piece again)
    values <- .subset(x, from:to)
    if (!(is.finite(min(values)) && is.finite(max(values)))) return(TRUE)
    from <- to + 1
  }
  FALSE
}

# "the sum of order 5 is Inf", or "3 sums, the first of order 5, are ...":
# what one sum is or what several are, as `is` and `are` say it.
orders_that <- function(orders, is, are) {
  if (length(orders) == 1L) return(sprintf("the sum of order %.0f %s", as.double(orders), is))
  sprintf("%.0f sums, the first of order %.0f, %s", as.double(length(orders)),
          as.double(orders[[1L]]), are)
}

# One warning for the orders whose events are not 0. An element that is not
# finite makes every sum of order 1 or more not finite by itself, and then
# nothing is said.
warn_of_range <- function(x, orders, n, sums, events) {
  over <- events %% 2L == 1L | (events >= 4L & !is.finite(sums))
  under <- events %% 4L >= 2L
  # an NA sum is an NA element's, by the rule for sums that are not numbers
  if (!any(over | under) || any(is.na(sums) & !is.nan(sums))) return(invisible())
  if (any(over & !is.finite(sums)) && holds_non_finite(x, n)) return(invisible())
  parts <- character()
  if (any(over)) {
    s <- sums[over]
    is <- if (is.nan(s[[1L]])) "is NaN" else if (s[[1L]] > 0) "is Inf" else "is -Inf"
    are <- if (all(is.nan(s))) "are NaN" else if (any(is.nan(s))) "are infinite or NaN" else
      "are infinite"
    parts <- paste0(orders_that(orders[over], is, are),
                    ": past the range of a double, though every element of x[1..n] is finite")
  }
  if (any(under)) {
    is <- if (isTRUE(sums[under][[1L]] == 0)) "is 0 and may have lost bits" else "may have lost bits"
    parts <- c(parts, paste0(orders_that(orders[under], is, "may have lost bits"),
                             ": partial sums of the recursion fell below the smallest normal ",
                             "double (2.2e-308)"))
  }
  message <- paste0("select_sum(): ", paste(parts, collapse = "; "), ". log = TRUE gives the ",
                    "logarithms of the sums, with an exponent that neither overflows nor underflows.")
  warning(structure(class = c("calvorn_overflow_warning", "warning", "condition"),
                    list(message = message, call = NULL)))
}
